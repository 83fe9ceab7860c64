#pragma once
// The pages of an ad dialog as the user sees them: every shown control lies
// inside its page and no two shown controls cover each other. With
// VX_SHOT_DIR set, every page is also written there as a PNG picture (with
// the shipped skin) to be looked at.
#include "adforms/common/AdDialog.h"
#include "platform/Skin.h"

#include <QCoreApplication>
#include <QDir>
#include <QPushButton>
#include <QTabWidget>
#include <gtest/gtest.h>

namespace vxtest::layout {

using vx::TAdDialog;
using vx::SkinData;

inline QString shotDir() { return qEnvironmentVariable("VX_SHOT_DIR"); }

inline void skinned(QWidget& w)
{
    SkinData skin;
    if (skin.loadFromFile(QStringLiteral(VX_RESOURCES_DIR "/Skins/first/skin.ini")))
        skin.applyTo(w);
}

inline void shoot(QWidget& w, const QString& name)
{
    if (shotDir().isEmpty())
        return;
    QDir().mkpath(shotDir());
    QCoreApplication::processEvents();
    EXPECT_TRUE(w.grab().save(QDir(shotDir()).filePath(name + ".png"))) << name.toStdString();
}

// The controls of a page that a user sees and works with: no labels of the
// validation, no inner parts of composed controls.
inline QList<QWidget*> shownControls(QWidget* page)
{
    QList<QWidget*> r;
    for (QWidget* w : page->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        if (!w->isHidden() && !w->objectName().isEmpty())
            r << w;
    return r;
}

// "a and b" for every pair of shown controls of the page that overlap, and
// "a outside" for a control that leaves the page.
inline QStringList layoutFaults(QWidget* page)
{
    QStringList faults;
    const QList<QWidget*> ws = shownControls(page);
    const QRect room = page->rect();
    for (int i = 0; i < ws.size(); ++i) {
        const QRect a = ws[i]->geometry();
        if (!room.contains(a))
            faults << ws[i]->objectName() + " outside";
        for (int j = i + 1; j < ws.size(); ++j)
            if (a.intersects(ws[j]->geometry()))
                faults << ws[i]->objectName() + " and " + ws[j]->objectName();
    }
    return faults;
}

// The buttons below the pages show their whole captions, the pages lie inside
// the dialog, and every page keeps its controls apart and inside it; each page
// is shot as PREFIX_PAGE. The first page is in view afterwards.
inline void checkPages(TAdDialog* d, const QString& prefix)
{
    for (QPushButton* b : {d->saveButton(), d->cancelButton(), d->resetButton()})
        if (!b->isHidden()) {
            EXPECT_GE(b->width(), b->sizeHint().width()) << b->objectName().toStdString();
        }
    EXPECT_TRUE(d->rect().contains(d->pageControl()->geometry()));
    for (int i = 0; i < d->pageControl()->count(); ++i) {
        d->pageControl()->setCurrentIndex(i);
        QWidget* page = d->pageControl()->widget(i);
        QCoreApplication::processEvents();
        SCOPED_TRACE(page->objectName().toStdString());
        EXPECT_EQ(layoutFaults(page).join("; "), "");
        shoot(*d, prefix + "_" + page->objectName());
    }
    d->pageControl()->setCurrentIndex(0);
}

} // namespace vxtest::layout
