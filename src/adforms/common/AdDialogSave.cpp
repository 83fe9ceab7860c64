#include "adforms/common/AdDialog.h"
#include "adforms/common/AdDialogShared.h"

#include "adforms/common/ErrorBox.h"
#include "adforms/common/PhotoList.h"
#include "mainwindow/MyDialogs.h"
#include "mainwindow/Settings.h"
#include "platform/FileChooser.h"
#include "sections/Records.h"
#include "sections/Rights.h"
#include "sections/SData2.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QFile>
#include <QTabWidget>

namespace vx {

using namespace addialog;

namespace {

QString quoted(const QString& v) { return QLatin1Char('"') + QuoteSql(v) + QLatin1Char('"'); }

// The message boxes and the file chooser in use, passed through while a user
// action of a dialog runs, noting that a modal window came up.
class WatchedMessages : public MessageService {
public:
    WatchedMessages(MessageService& inner, bool& shown) : m_inner(inner), m_shown(shown) {}
    int messageDlg(const QString& message, TMsgDlgType type, TMsgDlgButtons buttons) override
    {
        m_shown = true;
        return m_inner.messageDlg(message, type, buttons);
    }
    int yesNo(const QString& mode, const QString& text) override
    {
        m_shown = true;
        return m_inner.yesNo(mode, text);
    }

private:
    MessageService& m_inner;
    bool& m_shown;
};

class WatchedChooser : public FileChooser {
public:
    WatchedChooser(FileChooser& inner, bool& shown) : m_inner(inner), m_shown(shown) {}
    QStringList choosePictures(QWidget* parent, const QString& startFolder, const Acceptor& accept) override
    {
        m_shown = true;
        return m_inner.choosePictures(parent, startFolder, accept);
    }

private:
    FileChooser& m_inner;
    bool& m_shown;
};

} // namespace

// ---- checks ---------------------------------------------------------------------------------

void TAdDialog::buildChecks()
{
    m_errorBox = std::make_unique<TErrorBox>();
    m_errorBox->fName = QStringLiteral("ErrorBox !!!");
    QWidget* first = m_pages->widget(0);
    for (const CheckDesc& k : m_desc.checks) {
        QList<FieldRule> rules;
        for (const RuleDesc& r : k.rules)
            rules << FieldRule {r.word, r.message, r.group};
        QWidget* sign = k.signLabel.isEmpty() ? nullptr : control(k.signLabel);
        if (k.byName) {
            m_errorBox->AddNamedField(first, k.control, rules, k.group, sign);
        } else if (QWidget* w = control(k.control)) {
            m_errorBox->AddField(w, rules, k.group, sign, k.sign);
        }
    }
}

// ---- saving ---------------------------------------------------------------------------------

// A user action of the dialog. A modal window it brings up (a message box,
// the file chooser, the photo viewer) leaves the dialog active again when it
// closes, and every activation shows the first page with the focus in its
// first field (FormActivate).
void TAdDialog::runAction(const std::function<void()>& action)
{
    if (m_actionDepth > 0) {
        action();
        return;
    }
    MessageService& boxes = messages();
    FileChooser& chooser = fileChooser();
    m_childShown = false;
    WatchedMessages watchedBoxes(boxes, m_childShown);
    WatchedChooser watchedChooser(chooser, m_childShown);
    struct Scope {
        Scope(int& depth, MessageService* b, FileChooser* c, MessageService& oldB, FileChooser& oldC)
            : depth(depth), oldBoxes(oldB), oldChooser(oldC)
        {
            ++depth;
            setMessageService(b);
            setFileChooser(c);
        }
        ~Scope()
        {
            setFileChooser(&oldChooser);
            setMessageService(&oldBoxes);
            --depth;
        }
        int& depth;
        MessageService& oldBoxes;
        FileChooser& oldChooser;
    };
    {
        const Scope scope(m_actionDepth, &watchedBoxes, &watchedChooser, boxes, chooser);
        action();
    }
    if (m_childShown && m_open && isVisible())
        FormActivate();
    m_childShown = false;
}

bool TAdDialog::SaveClick()
{
    bool stored = false;
    runAction([this, &stored] { stored = saveNow(); });
    return stored;
}

bool TAdDialog::saveNow()
{
    // A typed text naming an item (case aside) is that item, as leaving the
    // list would have made it; Enter saves before the list is left.
    for (const ControlDesc& c : m_desc.controls)
        if (QComboBox* b = c.typedText ? combo(c.name) : nullptr)
            if (const int i = b->findText(b->currentText(), Qt::MatchFixedString); i >= 0)
                b->setCurrentIndex(i);
    if (const std::optional<bool> own = ownSave())
        return *own;
    if (m_desc.mode == AdMode::New) {
        if (m_errorBox && !m_errorBox->Check())
            return false;
        return StoreNewNotice();
    }
    if (!CheckRight(QStringLiteral("adv_edit"), true))
        return false;
    if (m_errorBox && !m_errorBox->Check())
        return false;
    return StoreEditedNotice();
}

bool TAdDialog::buildLists(QString& names, QString& values, bool& photosChanged)
{
    photosChanged = false;
    names.clear();
    values.clear();
    m_newCopies.clear();
    for (const ColumnDesc& c : m_desc.columns) {
        QString v;
        if (c.codec == Codec::Photos) {
            if (!m_photoBlock)
                continue;
            QStringList storedNames;
            if (m_desc.mode == AdMode::New) {
                v = m_photoBlock->CopyWithDelete(QString());
            } else {
                if (!m_photoBlock->changed())
                    continue;
                photosChanged = true;
                QString stored;
                GetCurrentRowField(m_desc.section, c.column, stored);
                v = m_photoBlock->CopyWithDelete(StrToPathStr(stored, m_desc.section));
                storedNames = stored.split(QLatin1Char(';'));
            }
            // The copies made now; they go again when the ad is not stored.
            for (const QString& name : v.split(QLatin1Char(';'), Qt::SkipEmptyParts))
                if (!storedNames.contains(name, Qt::CaseInsensitive))
                    m_newCopies << PhotoFolderPath(m_desc.section) + name;
        } else {
            v = columnValue(c);
        }
        // A list not in use (disabled, or with nothing chosen) stores nothing
        // and remembers nothing.
        if (c.when == When::Selected) {
            const QComboBox* list = combo(c.controls.value(0));
            if (!list || !list->isEnabled() || list->currentIndex() < 0)
                continue;
        }
        for (const SettingDesc& s : c.settings) {
            if (!s.writeOnSave)
                continue;
            QString kept = s.control.isEmpty() ? v : textOf(s.control);
            if (s.what == Remember::Flag)
                kept = box(c.controls.value(0)) && box(c.controls.value(0))->isChecked() ? QStringLiteral("-1")
                                                                                        : QStringLiteral("0");
            else if (s.what == Remember::Index)
                kept = QString::number(combo(c.controls.value(0)) ? combo(c.controls.value(0))->currentIndex() : -1);
            else if (s.what == Remember::Text)
                kept = combo(c.controls.value(0)) ? combo(c.controls.value(0))->currentText() : QString();
            InfoSave(s.section, s.key, kept);
        }
        if (c.column.isEmpty() || (c.when == When::NotEmpty && v.isEmpty()))
            continue;
        if (!names.isEmpty()) {
            names += QLatin1Char('|');
            values += QLatin1Char('|');
        }
        names += c.column;
        values += c.bare ? v : quoted(v);
    }
    return true;
}

// A save that stored nothing leaves no photo copies behind: the rows still
// name the user's own pictures, and the next save copies them again.
void TAdDialog::dropNewCopies()
{
    for (const QString& path : std::as_const(m_newCopies))
        QFile::remove(path);
    m_newCopies.clear();
}

// The column and value lists of what the dialog holds; a failure (a photo
// that cannot be copied into place, say) is shown and leaves no copies.
bool TAdDialog::collectLists(QString& names, QString& values, bool& photosChanged)
{
    try {
        buildLists(names, values, photosChanged);
    } catch (const std::exception& e) {
        dropNewCopies();
        SkinMessageDlg(QString::fromUtf8(e.what()), ftError, {bOK});
        return false;
    }
    return true;
}

AdRows TAdDialog::storedRows() const
{
    return {};
}

bool TAdDialog::StoreNewNotice()
{
    // Nothing is copied or remembered for a user who may not add ads.
    if (!CheckRight(QStringLiteral("adv_add"), true))
        return false;
    QString names, values;
    bool photosChanged = false;
    if (!collectLists(names, values, photosChanged))
        return false;
    m_lastNames = names;
    m_lastValues = values;
    QString hash;
    if (!CreateNotice(m_desc.section, names, values, hash, storedRows())) {
        dropNewCopies();
        return false; // the dialog keeps what was typed
    }
    ClearNoticeForm();
    stored();
    return true;
}

bool TAdDialog::StoreEditedNotice()
{
    if (!editChecks()) {
        reject();
        return false;
    }
    // A list the ad cannot do without (the models of the maker) is empty:
    // nothing is stored and the dialog closes.
    if (const QComboBox* list = combo(m_desc.emptyListGuard.list); list && list->count() == 0) {
        SkinMessageDlg(m_desc.emptyListGuard.message, ftError, {bOK});
        reject();
        return false;
    }
    QString names, values;
    bool photosChanged = false;
    if (!collectLists(names, values, photosChanged))
        return false;
    QString storedValue = QStringLiteral("|"), storedParam = QStringLiteral("|");
    GetCurrentRowField(m_desc.section, QStringLiteral("local_value"), storedValue);
    GetCurrentRowField(m_desc.section, QStringLiteral("local_param"), storedParam);
    const PendingMark mark = EditPendingMark(storedValue, storedParam, photosChanged);
    if (mark.localValue) {
        names += QStringLiteral("|local_value");
        values += QLatin1Char('|') + quoted(*mark.localValue);
    }
    if (mark.localParam) {
        names += QStringLiteral("|local_param");
        values += QLatin1Char('|') + quoted(*mark.localParam);
    }
    m_lastNames = names;
    m_lastValues = values;
    if (!SaveNotice(m_desc.section, names, values, storedRows())) {
        dropNewCopies();
        return false; // the dialog stays open with the changes
    }
    stored();
    accept();
    return true;
}

} // namespace vx
