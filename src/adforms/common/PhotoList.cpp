/*
 * Keeps an ad's photos as rows of full paths on screen and as bare file names in storage, and
 * converts between the two. The free functions work on plain lists and files; the widget gathers
 * its row texts, passes them through these functions and writes the result back. m_count says how
 * many slots of m_rows hold live widgets, and each change of it has to be followed by
 * ResetPosition. Loading ends by recording a baseline, user actions set a flag, and changed()
 * needs both to decide whether the photo list must be saved. On saving, pictures not already in
 * the old list are copied under numbers drawn from a counter in the database.
 */
#include "adforms/common/PhotoList.h"

#include "mainwindow/GridHelpers.h"
#include "mainwindow/MyDialogs.h"
#include "mainwindow/Settings.h"
#include "platform/ButtonFit.h"
#include "platform/FileChooser.h"
#include "platform/Paths.h"
#include "platform/Skin.h"
#include "platform/UrlOpener.h"
#include "sections/Catalogue.h"
#include "sections/DM.h"
#include "sections/Records.h"
#include "sections/SData2.h"
#include "sections/SectionModel.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QUrl>

namespace vx {

// ---- stored lists and copies ----

QString PhotoFolderPath(int section)
{
    // The section is used as an array index below, so a number outside the range gives an empty
    // path instead.
    if (section < 0 || section >= SectionCount)
        return QString();
    return DataPath(PhotoFolders[section]);
}

QString PathString(const QStringList& rows)
{
    // The first row is taken without a test, so {"", "a", "", "b"} gives ";a;b"; an empty list
    // gives "".
    QString s = rows.value(0);
    for (int i = 1; i < rows.size(); ++i)
        if (!rows[i].isEmpty())
            s += QLatin1Char(';') + rows[i];
    return s;
}

QString StrToPathStr(const QString& stored, int section)
{
    if (stored.isEmpty())
        return QString();
    const QString folder = PhotoFolderPath(section);
    QStringList paths;
    // The folder is prefixed exactly as FillFromStored does it for the rows; CopyPhotos depends on
    // that when it looks for a row's path in the old path string.
    for (const QString& name : stored.split(QLatin1Char(';')))
        paths << folder + name;
    return paths.join(QLatin1Char(';'));
}

QString PhotoFileName(int section, qint64 counter, const QString& sourcePath)
{
    const QString name = QFileInfo(sourcePath).fileName();
    // The last dot decides, and the case is kept: counter 42 and "my.photo.JPG" give the section's
    // prefix, "000000000000042" and ".JPG". A name without a dot gets no extension. The section
    // must be valid here, since it is not checked.
    const int dot = int(name.lastIndexOf(QLatin1Char('.')));
    const QString extension = dot >= 0 ? name.mid(dot) : QString();
    return PhotoFolderNames[section] + QStringLiteral("%1").arg(counter, 15, 10, QLatin1Char('0')) + extension;
}

namespace {

const QString CounterName = QStringLiteral("counter_photo");

// The next photo number; throws ConversionError when there is none.
qint64 readPhotoCounter()
{
    QString text;
    // A failed query, a missing row and a text that is no number all reach the caller as
    // ConversionError, so one handler covers them.
    try {
        const auto rows = DtModMain()->DB1.select(QStringLiteral("select value_ from def where name = ?"), {CounterName});
        if (rows->data.isEmpty())
            throw ConversionError(QString());
        text = UnicodeToStr(Field(rows->data.first().value(0)).asString());
    } catch (const SqlError&) {
        throw ConversionError(QString());
    }
    bool ok = false;
    const qint64 c = text.trimmed().toLongLong(&ok);
    if (!ok)
        throw ConversionError(text);
    return c;
}

void storePhotoCounter(qint64 next)
{
    try {
        DtModMain()->DB1.exec(QStringLiteral("update def set value_ = ? where name = ?"),
            {QString::number(next), CounterName});
    } catch (const SqlError&) {
        // as every statement of the query slots: the error is not reported
    }
}

} // namespace

QString CopyPhoto(const QString& source, int section)
{
    // Tested before the counter is read, so a missing source or a bad section uses up no number.
    if (source.isEmpty() || !QFileInfo(source).isFile() || section < 0 || section >= SectionCount)
        return QString();
    qint64 c = readPhotoCounter();
    const QString folder = PhotoFolderPath(section);
    if (!QDir().mkpath(folder)) {
        // The number is used up even though nothing was copied.
        storePhotoCounter(c + 1);
        return QString();
    }
    // A number whose file is there already (another installation's copy, a
    // counter set back) is passed over: a copy never overwrites a photo.
    while (QFileInfo::exists(folder + PhotoFileName(section, c, source)))
        ++c;
    // With the counter at 7 and files 7 and 8 present, the copy gets 9 and 10 is stored. Storing
    // comes before copying, so a failed copy leaves a gap in the numbers.
    storePhotoCounter(c + 1);
    const QString target = folder + PhotoFileName(section, c, source);
    try {
        CopyOneFile(source, target);
    } catch (const std::exception&) {
        // Removes what a broken copy may have left. The loop above found no file of this name, so
        // no earlier photo is lost.
        QFile::remove(target);
        return QString();
    }
    return target;
}

QString CopyPhotos(const QStringList& rows, const QString& oldPathString, int section, QStringList* failed)
{
    // Splitting an empty string would give a list with one empty entry, so that case is handled
    // apart.
    const QStringList old = oldPathString.isEmpty() ? QStringList() : oldPathString.split(QLatin1Char(';'));
    QStringList names;
    for (const QString& path : rows) {
        if (path.isEmpty())
            continue;
        // The full path is compared, not the name, so a picture of the same name from another
        // folder is still copied. A path that is found keeps its file, and saving again makes no
        // second copy.
        if (old.contains(path, Qt::CaseInsensitive)) {
            names << QFileInfo(path).fileName();
            continue;
        }
        // The same new path in two rows is copied twice, under two numbers. A ConversionError from
        // the counter is not caught here and ends the whole run.
        const QString copy = CopyPhoto(path, section);
        if (copy.isEmpty()) {
            if (failed)
                *failed << path;
            continue;
        }
        names << QFileInfo(copy).fileName();
    }
    return names.join(QLatin1Char(';'));
}

QString NormalizeVideoUrl(const QString& link)
{
    const QString s = link.trimmed();
    for (const char* scheme : {"http://", "ftp://", "https://"})
        if (s.startsWith(QLatin1String(scheme), Qt::CaseInsensitive))
            return s;
    return QStringLiteral("http://") + s;
}

QStringList RemovePhotoRow(QStringList rows, int k)
{
    if (k < 1 || k > rows.size())
        return rows;
    // The block keeps at least one row, so the last one becomes an empty text rather than an empty
    // list.
    if (rows.size() <= 1)
        return QStringList{QString()};
    rows.removeAt(k - 1);
    return rows;
}

QStringList PutChosenFiles(QStringList rows, int k, const QStringList& files)
{
    if (rows.isEmpty())
        rows << QString();
    if (k < 1 || k > rows.size() || files.isEmpty())
        return rows;
    // Files overwrite from row k on: {"a", ""} with k = 2 and files b, c becomes {"a", "b", "c"}.
    // Rows are added only when the list runs out.
    int row = k;
    for (const QString& file : files) {
        if (row > MaxPhotoRows)
            break;
        while (rows.size() < row)
            rows << QString();
        rows[row - 1] = file;
        ++row;
    }
    // The size test keeps the extra row within the limit: {""} with one file in row 1 becomes
    // {"file", ""}, but six rows stay six.
    if (k == 1 && files.size() == 1 && rows.size() < MaxPhotoRows)
        rows << QString();
    return rows;
}

// ---- the block ----

namespace {

void skin(QWidget* w, const char* element) { w->setProperty(SkinElementProperty, QString::fromLatin1(element)); }

// Grid row 0 holds the note and rows 1 to MaxPhotoRows the photos, so the video line sits below
// the last possible photo row and never moves.
constexpr int VideoGridRow = MaxPhotoRows + 1;

} // namespace

TPhotoList::TPhotoList(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("PhotoBlock"));
    m_grid = new QGridLayout(this);
    m_grid->setContentsMargins(0, 0, 0, 0);
    m_grid->setHorizontalSpacing(6);
    m_grid->setVerticalSpacing(4);
    m_grid->setColumnStretch(1, 1);

    fRequiredLbl = new QLabel(QStringLiteral("* - поля обязательные для заполнения"), this);
    fRequiredLbl->setObjectName(QStringLiteral("fRequiredLbl"));
    fRequiredLbl->setStyleSheet(QStringLiteral("color: #ff0000;"));
    skin(fRequiredLbl, "vx_stdlabel_r");
    m_grid->addWidget(fRequiredLbl, 0, 0, 1, 6);

    Photo_lbl = new QLabel(QStringLiteral("Фото:"), this);
    Photo_lbl->setObjectName(QStringLiteral("Photo_lbl"));
    skin(Photo_lbl, "vx_stdlabel");
    m_grid->addWidget(Photo_lbl, 1, 0);

    Add = new QPushButton(QStringLiteral("+"), this);
    Add->setObjectName(QStringLiteral("Add"));
    skin(Add, "vx_plus_button");
    Add->setFixedWidth(FittedButtonWidth(Add, 28));
    connect(Add, &QPushButton::clicked, this, [this] { OnAdd(); });

    fVideo_lbl = new QLabel(QStringLiteral("Видео"), this);
    fVideo_lbl->setObjectName(QStringLiteral("fVideo_lbl"));
    fVideo_lbl->setStyleSheet(QStringLiteral("color: #ff0000;"));
    skin(fVideo_lbl, "vx_stdlabel_r");
    fVideo = new QLineEdit(this);
    fVideo->setObjectName(QStringLiteral("fVideo"));
    skin(fVideo, "vx_edit");
    fVideo_view = new QPushButton(QStringLiteral("Посмотреть клип"), this);
    fVideo_view->setObjectName(QStringLiteral("fVideo_view"));
    skin(fVideo_view, "vx_simple_button");
    connect(fVideo_view, &QPushButton::clicked, this, [this] { OnLinkView(); });
    m_grid->addWidget(fVideo_lbl, VideoGridRow, 0);
    m_grid->addWidget(fVideo, VideoGridRow, 1);
    m_grid->addWidget(fVideo_view, VideoGridRow, 2, 1, 2);

    // ResetPosition reads m_count and the row's widgets and also chains the add button and the
    // video controls, so it has to come after all of these exist. The baseline is taken last, from
    // the one empty row.
    buildRow(1);
    m_count = 1;
    ResetPosition();
    markBaseline();
}

// Fills slot n - 1 for row n, which must hold no widgets, as its pointers are overwritten. The
// caller keeps m_count and calls ResetPosition afterwards.
void TPhotoList::buildRow(int n)
{
    Row& r = m_rows[n - 1];
    r.edit = new QLineEdit(this);
    r.edit->setObjectName(QStringLiteral("fPHOTO_%1").arg(n));
    r.edit->setReadOnly(true);
    skin(r.edit, "vx_edit");
    r.review = new QPushButton(QStringLiteral("Обзор"), this);
    r.review->setObjectName(QStringLiteral("ReView_%1").arg(n));
    r.review->setToolTip(QStringLiteral("добавить фотографию"));
    skin(r.review, "vx_stdbutton");
    r.view = new QPushButton(QStringLiteral("Просмотр"), this);
    r.view->setObjectName(QStringLiteral("View_%1").arg(n));
    skin(r.view, "vx_simple_button");
    r.del = new QPushButton(QStringLiteral("−"), this);
    r.del->setObjectName(QStringLiteral("DelPhoto_%1").arg(n));
    r.del->setToolTip(QStringLiteral("удалить фотографию"));
    skin(r.del, "vx_minus_button");
    r.del->setFixedWidth(FittedButtonWidth(r.del, 28));
    // m_scope is read at the moment of the click, so a runner set after the row was built still
    // applies to it.
    const auto inScope = [this](std::function<void()> action) {
        if (m_scope)
            m_scope(action);
        else
            action();
    };
    connect(r.review, &QPushButton::clicked, this, [this, n, inScope] { inScope([this, n] { OnReView(n); }); });
    connect(r.view, &QPushButton::clicked, this, [this, n, inScope] { inScope([this, n] { OnView(n); }); });
    connect(r.del, &QPushButton::clicked, this, [this, n] { OnDel(n); });
    m_grid->addWidget(r.edit, n, 1);
    m_grid->addWidget(r.review, n, 2);
    m_grid->addWidget(r.view, n, 3);
    m_grid->addWidget(r.del, n, 4);
}

void TPhotoList::destroyRow(int n)
{
    Row& r = m_rows[n - 1];
    for (QWidget* w : {static_cast<QWidget*>(r.edit), static_cast<QWidget*>(r.review),
             static_cast<QWidget*>(r.view), static_cast<QWidget*>(r.del)}) {
        m_grid->removeWidget(w);
        delete w;
    }
    // Clears the pointers to the deleted widgets and leaves the slot ready for buildRow.
    r = Row{};
}

void TPhotoList::ResetPosition()
{
    m_grid->removeWidget(Add);
    // The add button stands beside the last row, so it moves whenever the number of rows changes;
    // at six rows it is hidden.
    m_grid->addWidget(Add, m_count, 5);
    Add->setVisible(m_count < MaxPhotoRows);
    QWidget* previous = nullptr;
    // setTabOrder links two widgets at a time, so the previous one is remembered; the first call
    // only records its widget.
    auto chain = [&previous](QWidget* w) {
        if (previous)
            setTabOrder(previous, w);
        previous = w;
    };
    // Each row follows the previous row's "Обзор": "Просмотр", the remove
    // button, the path, then its own "Обзор".
    for (int n = 1; n <= m_count; ++n) {
        chain(m_rows[n - 1].view);
        chain(m_rows[n - 1].del);
        chain(m_rows[n - 1].edit);
        chain(m_rows[n - 1].review);
    }
    chain(Add);
    chain(fVideo);
    chain(fVideo_view);
}

void TPhotoList::Create(int cnt)
{
    cnt = std::clamp(cnt, 1, MaxPhotoRows);
    // The postfix and prefix forms matter: destroyRow gets the count before it falls and buildRow
    // the count after it rises, so both work on the last row.
    while (m_count > cnt)
        destroyRow(m_count--);
    while (m_count < cnt)
        buildRow(++m_count);
    for (int n = 1; n <= m_count; ++n)
        setRowText(n, QString());
    fVideo->clear();
    ResetPosition();
    markBaseline();
}

void TPhotoList::KillMF() { Create(1); }

void TPhotoList::Increase()
{
    if (m_count < MaxPhotoRows)
        buildRow(++m_count);
    ResetPosition();
}

void TPhotoList::Decrease()
{
    if (m_count < 2) {
        setRowText(1, QString());
        return;
    }
    // Row 1 always stays, so the focus is moved there before the last row's widgets are deleted.
    m_rows[0].edit->setFocus();
    destroyRow(m_count--);
    ResetPosition();
}

void TPhotoList::setRowText(int n, const QString& text)
{
    QLineEdit* e = m_rows[n - 1].edit;
    e->setText(text);
    e->setToolTip(text);
    e->setCursorPosition(int(text.size())); // the end of a long path shows
}

QStringList TPhotoList::rowTexts() const
{
    QStringList texts;
    for (int n = 1; n <= m_count; ++n)
        texts << m_rows[n - 1].edit->text();
    return texts;
}

// Brings the number of rows in line first and then writes each one; an empty list leaves one empty
// row and texts past the sixth are dropped. It neither marks a user change nor renews the
// baseline, so OnDel and OnReView call userChanged themselves.
void TPhotoList::setRowTexts(const QStringList& texts)
{
    const int want = std::clamp(int(texts.size()), 1, MaxPhotoRows);
    while (m_count < want)
        Increase();
    while (m_count > want)
        Decrease();
    for (int n = 1; n <= m_count; ++n)
        setRowText(n, texts.value(n - 1));
}

void TPhotoList::ClearAllBoxes()
{
    for (int n = 1; n <= m_count; ++n)
        setRowText(n, QString());
    markBaseline();
}

void TPhotoList::FillAllBoxes()
{
    QString stored;
    GetCurrentRowField(CurrentSection, QStringLiteral("photo"), stored);
    if (stored == QLatin1String("|")) // the row could not be read
        stored.clear();
    FillFromStored(stored, CurrentSection);
}

void TPhotoList::FillFromStored(const QString& stored, int section)
{
    if (stored.isEmpty()) {
        setRowText(1, QString());
        markBaseline();
        return;
    }
    const QStringList names = stored.split(QLatin1Char(';'));
    const int want = std::min(int(names.size()), MaxPhotoRows);
    while (m_count < want)
        Increase();
    while (m_count > want)
        Decrease();
    // With eight stored names only six rows exist, the counts differ and no path is written. The
    // baseline is then taken from the rows as they stand, so they do not count as changed.
    if (m_count == names.size()) {
        const QString folder = PhotoFolderPath(section);
        for (int n = 1; n <= m_count; ++n)
            setRowText(n, folder + names[n - 1]);
    }
    markBaseline();
}

void TPhotoList::markBaseline()
{
    // Taken from the rows themselves, so it has to run after they are filled; any earlier and the
    // loaded paths would differ from the baseline.
    m_baseline = GetPathString();
    m_touched = false;
}

// The flag alone is not enough: choosing a picture and removing it again brings back the baseline
// string, and there is nothing to save. OnAdd need not set the flag, since PathString leaves out
// an empty added row.
bool TPhotoList::changed() const { return m_touched && GetPathString() != m_baseline; }

QString TPhotoList::CopyWithDelete(const QString& oldPathString)
{
    QStringList failed;
    const QString list = CopyPhotos(rowTexts(), oldPathString, CurrentSection, &failed);
    // The warnings come after all copying is done, one for each failed path, and the returned list
    // already lacks those pictures.
    for (const QString& path : failed)
        SkinMessageDlg(QStringLiteral("Не удалось скопировать фотографию \"%1\".\r\nОбъявление будет сохранено без нее.")
                           .arg(QDir::toNativeSeparators(path)),
            ftWarning, {bOK});
    return list;
}

QString TPhotoList::videoLink() const { return fVideo->text(); }
void TPhotoList::setVideoLink(const QString& link) { fVideo->setText(link); }

QLineEdit* TPhotoList::photoEdit(int row) const { return row >= 1 && row <= m_count ? m_rows[row - 1].edit : nullptr; }
QPushButton* TPhotoList::reviewButton(int row) const
{
    return row >= 1 && row <= m_count ? m_rows[row - 1].review : nullptr;
}
QPushButton* TPhotoList::viewButton(int row) const { return row >= 1 && row <= m_count ? m_rows[row - 1].view : nullptr; }
QPushButton* TPhotoList::delButton(int row) const { return row >= 1 && row <= m_count ? m_rows[row - 1].del : nullptr; }

void TPhotoList::OnAdd() { Increase(); }

void TPhotoList::OnDel(int row)
{
    if (row < 1 || row > m_count)
        return;
    // The texts move up and the last row's widgets go, whichever button was pressed, so the
    // control names stay numbered without a gap.
    setRowTexts(RemovePhotoRow(rowTexts(), row));
    userChanged();
}

void TPhotoList::OnReView(int row)
{
    if (row < 1 || row > m_count)
        return;
    const QString start = InfoGet(QStringLiteral("COMMON"), QStringLiteral("LAST_DIR"), QStringLiteral("-1"));
    // Every chosen file is tested and each bad one gets its own message, but a single bad file is
    // enough to make the answer false for the whole choice.
    const QStringList files = fileChooser().choosePictures(window(), start, [](const QStringList& chosen) {
        bool ok = true;
        for (const QString& f : chosen) {
            if (CheckJpegFile(f) != 1) {
                SkinMessageDlg(QStringLiteral("Файл \"%1\" не соответствует формату JPEG.\r\nВыберите другой файл.")
                                   .arg(QFileInfo(f).fileName()),
                    ftWarning, {bOK});
                ok = false;
            }
        }
        return ok;
    });
    if (files.isEmpty())
        return;
    // The rows are updated before the folder is remembered, so a failure to save LAST_DIR does not
    // lose the choice.
    setRowTexts(PutChosenFiles(rowTexts(), row, files));
    userChanged();
    try {
        InfoSave(QStringLiteral("COMMON"), QStringLiteral("LAST_DIR"), QFileInfo(files.first()).absolutePath());
    } catch (const std::exception&) {
        // the next choice just starts elsewhere
    }
}

void TPhotoList::OnView(int row)
{
    const QLineEdit* e = photoEdit(row);
    if (!e)
        return;
    const QString path = e->text().trimmed();
    if (path.isEmpty())
        return;
    // The file may have been moved or deleted since its path was stored, so it is looked for at
    // each click.
    if (QFileInfo(path).isFile())
        ShowPhotoFile(path);
    else
        SkinMessageDlg(QStringLiteral("Фотография не найдена"), ftInformation, {bOK});
}

void TPhotoList::OnLinkView()
{
    // Tested on the raw text, because NormalizeVideoUrl never returns an empty string.
    if (fVideo->text().trimmed().isEmpty())
        return;
    urlOpener().open(QUrl(NormalizeVideoUrl(fVideo->text()), QUrl::TolerantMode));
}

} // namespace vx
