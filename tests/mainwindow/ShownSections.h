#pragma once
// The main window on screen (offscreen) over a test database, past its first
// activation, with the section model built and the sections registered.
#include "mainwindow/GridScroll.h"
#include "mainwindow/SectionGrid.h"
#include "mainwindow/SectionViews.h"
#include "sections/Catalogue.h"
#include "support/ScriptedMessages.h"

#include "SectionFixture.h"

#include <QComboBox>
#include <QPushButton>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QTest>

namespace vxtest {

// Shows a section's page through its section button (and the sub-chapter
// box), as the user does.
inline void OpenSectionPage(vx::TFrmMain* main, int section)
{
    struct Way {
        int button;
        int item; // -1: the button alone
    };
    static const Way ways[vx::SectionCount] = {{0, -1}, {1, -1}, {2, -1}, {3, -1}, {0, 2}, {6, -1}, {0, 1},
        {4, -1}, {5, 0}, {5, 1}, {5, 2}, {9, -1}, {8, -1}, {7, -1}};
    const Way w = ways[section];
    QTest::mouseClick(main->SectionButtons[w.button], Qt::LeftButton);
    if (w.item >= 0) {
        main->MainBox->setCurrentIndex(w.item);
        emit main->MainBox->activated(w.item);
    }
}

struct ShownSections : SectionFixture {
    ScriptedMessages boxes;

    explicit ShownSections(QSize size = {1000, 640})
    {
        main->resize(size);
        main->show();
        // The login and the first load are not part of these tests: the
        // first activation finds the start-up done.
        main->StartUpDone = true;
        main->StartUpOk = true;
        main->FormActivate();
        main->SetupCategories();
        boxes.shown.clear();
        modal.clear();
    }

    // Adds count ads of the same kind to a section.
    void addAds(int section, int count)
    {
        const QString first = addAd(section);
        const QString table = vx::SectionTables[section];
        const QString columns = section >= 8 && section <= 10
            ? "id_user, local_param, local_value, saled, photo, id_tnv, id_s_typetyre"
            : "id_user, local_param, local_value, saled, photo, id_tnv";
        QString sql;
        for (int i = 1; i < count; ++i)
            sql += QString("insert into %1 (%2) select %2 from %1 where id = %3;").arg(table, columns, first);
        if (!sql.isEmpty())
            folder.sql(sql);
    }

    // Shows a section's page through its section button (and the sub-chapter box).
    void openSection(int section) { OpenSectionPage(main.get(), section); }

    vx::TSectionGrid* grid(int section) const { return main->SectionGrids[section]; }
};

// Where a part of a scroll bar is drawn (an arrow, the slider, the groove).
inline QPoint scrollBarPoint(QScrollBar* bar, QStyle::SubControl part)
{
    QStyleOptionSlider opt;
    opt.initFrom(bar);
    opt.subControls = QStyle::SC_All;
    opt.activeSubControls = QStyle::SC_None;
    opt.orientation = bar->orientation();
    if (bar->orientation() == Qt::Horizontal)
        opt.state |= QStyle::State_Horizontal;
    opt.minimum = bar->minimum();
    opt.maximum = bar->maximum();
    opt.sliderPosition = bar->sliderPosition();
    opt.sliderValue = bar->value();
    opt.singleStep = bar->singleStep();
    opt.pageStep = bar->pageStep();
    opt.upsideDown = false;
    return bar->style()->subControlRect(QStyle::CC_ScrollBar, &opt, part, bar).center();
}

} // namespace vxtest
