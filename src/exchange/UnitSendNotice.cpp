#include "exchange/UnitSendNotice.h"

#include "exchange/SendRecord.h"
#include "exchange/UnitSendSummary.h"
#include "exchange/UnitTransmit.h"
#include "mainwindow/SectionViews.h"
#include "mainwindow/Settings.h"
#include "mainwindow/Volumes.h"
#include "platform/Clock.h"
#include "platform/Codec.h"
#include "platform/HandOver.h"
#include "platform/Jpeg.h"
#include "platform/Paths.h"
#include "sections/Catalogue.h"
#include "sections/DM.h"
#include "sections/SData2.h"
#include "sections/SectionSql.h"
#include "sections/TransParams.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QRegularExpression>

#include <sqlite3.h>

#include <algorithm>
#include <cfenv>
#include <cmath>
#include <memory>

namespace vx {

// ---- the pending ads ----

QString PassTest(SendPass pass)
{
    switch (pass) {
    case SendPass::Add: return QStringLiteral("(LOCAL_PARAM = \"add\")");
    case SendPass::Update:
        return QStringLiteral(
            "((LOCAL_PARAM = \"update\") OR (LOCAL_PARAM = \"update_p\") OR (LOCAL_PARAM = \"update_photo\"))");
    case SendPass::Del: return QStringLiteral("(LOCAL_PARAM = \"del\")");
    }
    return QString();
}

QString PassCondition(SendPass pass) { return QStringLiteral(" and ") + PassTest(pass); }

namespace {

bool validSection(int section) { return section >= 0 && section < SectionCount; }

// The WHERE part shared by the sending and the counts.
QString waitingWhere(const QString& sectionWhere, const QString& passCondition)
{
    return QStringLiteral(" WHERE ") + sectionWhere + QStringLiteral(" (LOCAL_VALUE=0 ) ") + passCondition
        + QStringLiteral(" and ID_USER=?");
}

QString pendingWhere(int section, SendPass pass)
{
    return waitingWhere(WhereLists[section].value(SectionWhere), PassCondition(pass));
}

} // namespace

QString PendingRowSql(int section, SendPass pass)
{
    if (!validSection(section))
        return QString();
    return SelectLists[section].value(SendSelect) + pendingWhere(section, pass) + QStringLiteral(" ORDER BY bs.ID");
}

QString PendingRowByIdSql(int section, SendPass pass)
{
    if (!validSection(section))
        return QString();
    return SelectLists[section].value(SendSelect) + pendingWhere(section, pass) + QStringLiteral(" and bs.ID=?");
}

QString PendingTallySql(const QString& table)
{
    // The sections of a shared table single their rows out by their
    // conditions; the first that holds names the row's section.
    QString whens;
    for (int k = 0; k < SectionCount; ++k) {
        if (SectionTables[k] != table)
            continue;
        const QString condition = WhereLists[k].value(TableDivideWhere).trimmed();
        whens += QStringLiteral(" WHEN ") + (condition.isEmpty() ? QStringLiteral("1") : condition)
            + QStringLiteral(" THEN ") + QString::number(k);
    }
    if (whens.isEmpty())
        return QString();
    const QString anyPass = QStringLiteral(" and (") + PassTest(SendPass::Add) + QStringLiteral(" OR ")
        + PassTest(SendPass::Update) + QStringLiteral(" OR ") + PassTest(SendPass::Del) + QStringLiteral(")");
    return QStringLiteral("SELECT CASE") + whens
        + QStringLiteral(" ELSE -1 END AS section, bs.local_param AS local_param, bs.photo AS photo FROM ") + table
        + QStringLiteral(" bs") + waitingWhere(QString(), anyPass);
}

QStringList PhotoNames(const QString& photoList)
{
    QStringList names;
    for (const QString& name : ReadDelimitedList(photoList, QLatin1Char(';')))
        if (!name.isEmpty())
            names << name;
    return names;
}

// ---- areas ----

namespace {

struct RArea {
    const char* area;
    const char* caption;
    const char* table;
};

const RArea kAreas[] = {
    {"parts", "Запчасти", ""},
    {"auto", "Автомобили", "autobase"},
    {"hlam", "Авто на запчасти", "hlambase"},
    {"moto", "Мототехника", "motobase"},
    {"motoparts", "Запчасти для мототехники", "basemotoparts"},
    {"power", "Спецтехника", "specbase"},
    {"spec", "Спецтехника", "specbase"},
    {"powerparts", "Запчасти для спецтехники", "basepowerparts"},
    {"water", "Водная техника", "waterbase"},
    {"tuning", "Тюнинг", "basetuning"},
    {"sound", "Автозвук", "basesound"},
    {"tyre", "Шины", "basetyre"},
    {"wheel", "Диски", "basetyre"},
    {"tyre_wheel", "Диски с шинами", "basetyre"},
    // The half-cut and constructor-set areas have their tables but no
    // caption: their status lines name no section.
    {"half", "", "halfbase"},
    {"constr", "", "constrbase"},
};

const RArea* findArea(const QString& area)
{
    for (const RArea& a : kAreas)
        if (area.compare(QLatin1String(a.area), Qt::CaseInsensitive) == 0)
            return &a;
    return nullptr;
}

} // namespace

QString AreaCaption(const QString& area)
{
    const RArea* a = findArea(area);
    return a ? QString::fromUtf8(a->caption) : QString();
}

QString AreaTable(const QString& area)
{
    const RArea* a = findArea(area);
    return a ? QString::fromLatin1(a->table) : QString();
}

const QStringList& AdTables()
{
    static const QStringList tables = [] {
        QStringList out;
        for (const RArea& a : kAreas)
            if (*a.table && !out.contains(QLatin1String(a.table)))
                out << QString::fromLatin1(a.table);
        return out;
    }();
    return tables;
}

QString AreaCaptionOfTable(const QString& table)
{
    for (const RArea& a : kAreas)
        if (*a.caption && table == QLatin1String(a.table))
            return QString::fromUtf8(a.caption);
    return QString();
}

QString SectionCaption(int section)
{
    int volume = -1, chapter = -1;
    if (!VolumeOfSection(section, &volume, &chapter))
        return QString();
    const RVolum& v = Volumes[volume][chapter];
    return v.desc.trimmed().isEmpty() ? v.volume : v.desc;
}

// ---- the post of one ad ----

QByteArray PostHead(const RSendHead& head)
{
    const QString text = QStringLiteral("DATA_TRANS_START=1") + QStringLiteral("&USER=") + head.ProgramId
        + QStringLiteral("&NAME=") + EncodeGateValue(head.UserName) + QStringLiteral("&LNAME=")
        + EncodeGateValue(head.Lname) + QStringLiteral("&LANG=") + head.Lang + QStringLiteral("&VERSION=")
        + head.VersionName + QStringLiteral(" [") + head.VersionInfo + QStringLiteral("]");
    return codec::toCp1251(text);
}

namespace {

bool stopped(const StopTest& stop) { return stop && stop(); }

QByteArray soundOptions(Database& db, const QString& hash)
{
    QByteArray out;
    std::shared_ptr<Rows> rows;
    try {
        rows = db.select(QStringLiteral("select id_s_sound_options as sound_options from basesound_options "
                                        "where hash_basesound = ? order by id"),
            {hash});
    } catch (const SqlError&) {
        return out;
    }
    Query q(rows);
    bool first = true;
    for (; !q.Eof(); q.Next()) {
        if (!first)
            out += "&SOUND_OPTIONS_ID[]=";
        // The ids are numbers and go unchanged; anything else in the column
        // is encoded like any value, so that it cannot open a field of its own.
        out += EncodeGateValue(q.FieldByName(QStringLiteral("sound_options")).asString()).toLatin1();
        first = false;
    }
    return out;
}

} // namespace

QByteArray PostFields(int section, const Query& row, Database& db, const StopTest& stop)
{
    QByteArray out;
    if (!validSection(section))
        return out;
    for (const RTransParams& p : TransParams[section]) {
        if (stopped(stop))
            break;
        const QString name = p.ParamName.trimmed();
        out += '&';
        out += codec::toCp1251(name);
        const QString field = p.ParamField.trimmed();
        if (field.isEmpty())
            continue;
        if (name == QLatin1String(SoundOptionsParam)) {
            out += soundOptions(db, row.FieldByName(QStringLiteral("hash")).asString());
            continue;
        }
        out += EncodeGateValue(row.FieldByName(field).asString()).trimmed().toLatin1();
    }
    return out;
}

bool CarriesPhotos(const QString& localParam, const QString& photoList)
{
    if (photoList.isEmpty() || localParam == QLatin1String("del"))
        return false;
    return UnicodeToStr(localParam) != QLatin1String("update");
}

QByteArray ScaleJpeg(const QByteArray& jpeg)
{
    constexpr int KeptWidth = 1024;
    constexpr int SentWidth = 800;
    // Read at the smallest DCT scale that is still 800 wide, straight into
    // the 32-bit colour the smooth scaler works in. A photo that goes
    // unchanged is read too: one that does not load is not sent.
    jpeg::DecodeOptions options;
    options.minWidth = SentWidth;
    options.format = QImage::Format_RGB32;
    QSize fullSize;
    const QImage image = jpeg::decode(jpeg, options, &fullSize);
    if (image.isNull())
        return QByteArray();
    if (fullSize.width() <= KeptWidth)
        return jpeg;
    // The height from the photo's own size, rounded half to even as the
    // picture class rounds.
    const int height = std::max(1,
        int(std::nearbyint(double(fullSize.height()) * double(SentWidth) / double(fullSize.width()))));
    if (image.size() == QSize(SentWidth, height))
        return jpeg::encode(image);
    return jpeg::encode(image.scaled(SentWidth, height, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
}

QByteArray EncodePhotoText(const QByteArray& jpeg)
{
    QByteArray text;
    EncodePhotoStream(jpeg, text);
    text.replace('+', QByteArrayLiteral("%2B"));
    return text;
}

QByteArray PostPhotos(int section, const QString& photoList, int* count, const StopTest& stop)
{
    QByteArray out;
    int n = 0;
    if (validSection(section)) {
        for (const QString& name : PhotoNames(UnicodeToStr(photoList))) {
            if (stopped(stop))
                break;
            QFile file(DataPath(PhotoFolders[section] + name));
            if (!file.exists() || !file.open(QIODevice::ReadOnly))
                continue;
            const QByteArray jpeg = ScaleJpeg(file.readAll());
            if (jpeg.isEmpty())
                continue;
            const QByteArray text = EncodePhotoText(jpeg);
            if (text.isEmpty())
                continue;
            ++n;
            out += "&FOTO[]=";
            out += text;
        }
    }
    if (count)
        *count = n;
    return out;
}

RNoticePost BuildNoticePost(const RSendHead& head, int section, const Query& row, Database& db, const StopTest& stop)
{
    RNoticePost post;
    post.Id = row.FieldByName(QStringLiteral("id")).asString();
    post.Body = PostHead(head);
    post.Body += PostFields(section, row, db, stop);
    const QString localParam = row.FieldByName(QStringLiteral("LOCAL_PARAM")).asString();
    const QString photo = row.FieldByName(QStringLiteral("PHOTO")).asString();
    if (!stopped(stop) && CarriesPhotos(localParam, photo))
        post.Body += PostPhotos(section, photo, &post.PhotoCount, stop);
    return post;
}

// ---- the answer ----

namespace {

bool busy(const SqlError& e)
{
    const int primary = e.code() & 0xFF;
    return primary == SQLITE_BUSY || primary == SQLITE_LOCKED;
}

// Writes the marks, again while they are refused as busy; throws the last
// refusal.
QVector<MarkOutcome> runMarks(Database& db, QVector<RSentMark>& marks, const RTaken& taken)
{
    for (int attempt = 1;; ++attempt) {
        try {
            return WriteSentMarks(db, marks, taken);
        } catch (const SqlError& e) {
            if (!busy(e) || attempt >= MarkAttempts)
                throw;
        }
    }
}

int markedCount(const QVector<MarkOutcome>& outcomes)
{
    return int(std::count(outcomes.begin(), outcomes.end(), MarkOutcome::Marked));
}

} // namespace

QString SqlStopReason(int code, const QString& raw)
{
    QString why;
    switch (code & 0xFF) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        why = QStringLiteral("База данных занята: в нее сейчас записывает другая программа. Закройте другие "
                             "программы, открывшие эту базу данных, например вторую копию Vx Offline или программу "
                             "просмотра баз данных, и начните передачу снова");
        break;
    case SQLITE_READONLY:
        why = QStringLiteral("База данных доступна только для чтения. Нужно право записи в файл базы данных и в его "
                             "папку");
        break;
    case SQLITE_FULL:
        why = QStringLiteral("На диске нет места. Освободите место на диске и начните передачу снова");
        break;
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB:
        why = QStringLiteral("База данных повреждена. Перезапустите программу: она проверит базу данных и предложит "
                             "восстановить ее из резервной копии");
        break;
    case SQLITE_IOERR:
    case SQLITE_CANTOPEN:
        why = QStringLiteral("Файл базы данных не читается или не записывается. Проверьте диск и права на файл базы "
                             "данных и его папку и начните передачу снова");
        break;
    default:
        why = QStringLiteral("Ошибка базы данных. Начните передачу снова; если ошибка повторится, перезапустите "
                             "программу");
        break;
    }
    return raw.isEmpty() ? why : why + QStringLiteral(" (") + raw + QLatin1Char(')');
}

QString UnsavedMarkText(const QString& invnn, const QString& reason)
{
    return QStringLiteral("Объявление № ") + invnn
        + QStringLiteral(" принято сервером, но отметка об отправке не сохранена. Передача остановлена. ") + reason
        + QLatin1Char('.');
}

QString KeptMarkText(const QString& invnn, int code, const QString& raw)
{
    return QStringLiteral("Объявление № ") + invnn
        + QStringLiteral(" принято сервером, но отметка об отправке пока не записана в базу данных. Она сохранена и "
                         "будет записана до следующей передачи. Передача остановлена. ")
        + SqlStopReason(code, raw) + QLatin1Char('.');
}

QString DatabaseRefusedText(int code, const QString& raw)
{
    return QStringLiteral("Передача остановлена: отметки об отправке нельзя записать в базу данных. ")
        + SqlStopReason(code, raw) + QLatin1Char('.');
}

QString OpenRefusedText(const QString& error)
{
    // A refusal of the engine reads "SQLite3 Error <code> - <its words>" (as
    // SqlError's); any other is the program's own and is not shown.
    static const QRegularExpression engine(QStringLiteral("^SQLite3 Error (\\d+) - (.+)$"),
        QRegularExpression::DotMatchesEverythingOption);
    const QRegularExpressionMatch m = engine.match(error);
    return m.hasMatch() ? DatabaseRefusedText(m.captured(1).toInt(), m.captured(2))
                        : DatabaseRefusedText(SQLITE_ERROR, QString());
}

QString RecordRefusedText(const QString& path, const QString& reason)
{
    return QStringLiteral("Передача остановлена: не удается записать в файл отметок об отправке объявлений ")
        + QDir::toNativeSeparators(path) + QStringLiteral(" (") + reason
        + QStringLiteral("). Без этой записи объявление нельзя отправить: после сбоя оно могло бы уйти на сайт "
                         "дважды. Проверьте место на диске и права на папку базы данных.");
}

int WriteBackAnswer(Database& db, const TServerMessages& answer, const QString& postedTable, QString* failure,
    const RPostOut* posted, TSendRecord* record)
{
    if (failure)
        failure->clear();
    QVector<RSentMark> marks = MarksOfAnswer(answer, postedTable);
    const auto isPosted = [&](const RSentMark& m) {
        return posted && m.id == posted->ad.id && m.table.compare(posted->ad.table, Qt::CaseInsensitive) == 0;
    };
    QString ignored;
    if (record && posted && std::none_of(marks.begin(), marks.end(), isPosted))
        record->NoteSettled(posted->ad.table, posted->ad.id, &ignored); // answered, not taken
    if (marks.isEmpty())
        return 0;
    // The record keeps what each ad was as the gate took it: the posted ad
    // as posted, the others as they stand.
    for (RSentMark& m : marks) {
        if (isPosted(m))
            m.fingerprint = posted->fingerprint;
        else
            try {
                m.fingerprint = RowFingerprint(db, m.table, m.id);
            } catch (const SqlError&) {
            }
    }
    // The record first: once the database notes that it took an acceptance,
    // the record has it.
    qint64 seq = 0;
    QString keptError;
    const bool kept = record && record->NoteAccepted(marks, posted ? posted->ad : RRecordAd(), &seq, &keptError);
    if (record && !kept)
        keptError = RecordRefusedText(record->path(), keptError);
    const RTaken taken = kept ? record->Taken(seq) : RTaken();
    // At once, when no other connection writes; otherwise the acceptances
    // are put on the disk before the wait, so that neither a refusal nor
    // the end of the program loses them.
    const int wait = db.busyWait();
    db.setBusyWait(0);
    // Once a database took marks with the record's identity, a database
    // without it is never taken for the record's own.
    const auto noteTaken = [&] {
        try {
            if (kept)
                record->NoteTaken();
        } catch (const RecordError&) {
        }
    };
    try {
        const int changed = markedCount(WriteSentMarks(db, marks, taken));
        db.setBusyWait(wait);
        noteTaken();
        if (record && !kept && failure)
            *failure = keptError;
        return changed;
    } catch (const SqlError&) {
        db.setBusyWait(wait);
    }
    const bool flushed = kept && record->Flush(&keptError);
    try {
        const int changed = markedCount(runMarks(db, marks, taken));
        noteTaken();
        if (record && !kept && failure)
            *failure = keptError;
        return changed;
    } catch (const SqlError& e) {
        if (failure)
            *failure = flushed ? KeptMarkText(marks.first().id, e.code(), e.reason())
                               : UnsavedMarkText(marks.first().id,
                                     SqlStopReason(e.code(), e.reason())
                                         + (keptError.isEmpty() ? QString() : QStringLiteral("; ") + keptError));
    }
    return 0;
}

QString GateMessageText(const TServerMessage& message)
{
    if (message.Group().Id() != QLatin1String("main"))
        return message.Text();
    return QStringLiteral("Раздел: ") + AreaCaption(message.Group().Area()) + QStringLiteral(", объявление № ")
        + message.Invnn() + QLatin1Char(' ') + message.Text();
}

// ---- the thread ----

TSendNotice::TSendNotice(QObject* parent)
    : QThread(parent)
{
    setObjectName(QStringLiteral("SEND_NOTICE"));
}

TSendNotice::~TSendNotice()
{
    m_stop = true;
    wait();
}

bool TSendNotice::OpenDatabase()
{
    auto db = std::make_unique<Database>(Database::Use::OneThread);
    QString error;
    if (m_dbPath.isEmpty() || !OpenOwnConnection(*db, m_dbPath, &error)) {
        StatusLine(QStringLiteral("error"), OpenRefusedText(error));
        return false;
    }
    db->setBusyWait(DbWaitMs);
    try {
        SetCommitFlush(*db);
    } catch (const SqlError&) {
        // The engine's defaults stand.
    }
    m_db = std::move(db);
    return true;
}

bool TSendNotice::DatabaseWritable()
{
    // An ad is posted only while its mark can be stored: a transaction that
    // another connection keeps open stops the sending before the site gets
    // an ad that would stay unmarked.
    try {
        m_db->exec(QStringLiteral("BEGIN IMMEDIATE"));
        m_db->exec(QStringLiteral("ROLLBACK"));
        return true;
    } catch (const SqlError& e) {
        StatusLine(QStringLiteral("error"), DatabaseRefusedText(e.code(), e.reason()));
        m_stop = true;
        return false;
    }
}

bool TSendNotice::MeetRecord()
{
    // The marks of ads the site took earlier come first, before the waiting
    // ads are read: nothing is posted while one of them is not in its row,
    // nor while the record of what the site has cannot be read.
    if (!m_record || !m_record->isOpen()) {
        StatusLine(QStringLiteral("error"),
            UnreadableRecordText(TSendRecord::PathOf(m_dbPath), m_recordRefused) + QStringLiteral(" Передача остановлена."));
        m_stop = true;
        return false;
    }
    RMeeting meeting;
    QString error;
    if (!MeetSendRecord(*m_db, *m_record, &meeting, MeetAtSending, m_keepSince, &error)) {
        StatusLine(QStringLiteral("error"), error + QStringLiteral(". Передача остановлена."));
        m_stop = true;
        return false;
    }
    if (!meeting.foreignAside.isEmpty())
        StatusLine(QStringLiteral("warning"), ForeignRecordText(m_record->path(), meeting.foreignAside));
    if (!meeting.lost.isEmpty())
        StatusLine(QStringLiteral("warning"), LostAdsText(meeting.lost, false));
    if (!meeting.changedSinceKept.isEmpty())
        StatusLine(QStringLiteral("warning"), ChangedSinceKeptText(meeting.changedSinceKept));
    for (const RPostOut& p : meeting.inDoubt)
        if (!Resend.contains(RecordKey(p.ad.table, p.ad.id)))
            m_held.insert(RecordKey(p.ad.table, p.ad.id));
    return true;
}

void TSendNotice::Resume()
{
    if (m_started.exchange(true))
        return;
    TProxyParam settings;
    m_proxy = ProxyForSend(settings.Host(), settings.Port(), settings.User(), settings.Password());
    if (FreeOnTerminate)
        connect(this, &QThread::finished, this, &QObject::deleteLater);
    m_dbPath = SqliteDBInt ? SqliteDBInt->fileName() : QString();
    if (!m_dbPath.isEmpty()) {
        // Local times are read here, on the windows' thread: the record of
        // an earlier version is converted, and how far back acceptances are
        // kept is worked out.
        m_keepSince = KeepAcceptancesSince(m_dbPath);
        m_record = std::make_unique<TSendRecord>(m_dbPath);
        if (!m_record->Open(&m_recordRefused))
            m_record.reset();
    }
    start();
}

void TSendNotice::Terminate()
{
    m_stop = true;
    if (!m_started.load())
        PostEndMessage();
}

void TSendNotice::run()
{
    // Without its libraries no ad can be posted or its answer read: said
    // once, and no ad is tried.
    const QString missing = ExchangeLibraryProblem(true);
    if (!missing.isEmpty()) {
        StatusLine(QStringLiteral("error"), missing);
        m_stop = true;
    }
    bool met = false;
    try {
        if (SqliteDBInt && !Stopped() && OpenDatabase() && MeetRecord()) {
            met = true;
            // The marks of the passes are committed without waiting for the
            // disk (one flush a post, the record's note of the next post,
            // instead of two): each acceptance is in the record before its
            // mark, and the database notes the last acceptance it took with
            // the marks. Marks a power cut takes are written again from the
            // record when it next meets the database.
            SetCommitUnflushed(*m_db);
            if (!Stopped() && SendNew)
                SendPass(vx::SendPass::Add);
            if (!Stopped())
                SendPass(vx::SendPass::Update);
            if (!Stopped())
                SendPass(vx::SendPass::Del);
        }
    } catch (...) {
        // The end line and the end message follow whatever happened.
    }
    if (met) {
        // What the sending wrote is on the disk before it says it is done.
        QString ignored;
        m_record->Flush(&ignored);
        try {
            SetCommitFlush(*m_db);
            MeetSendRecord(*m_db, *m_record, nullptr, 0, 0, &ignored);
        } catch (const SqlError&) {
        }
    }
    m_db.reset();
    m_record.reset();
    StatusLine(QStringLiteral("warning"), QStringLiteral("Передача данных завершена"));
    PostEndMessage();
}

void TSendNotice::SendPass(vx::SendPass pass)
{
    if (!m_db)
        return;
    for (int s = 0; s < SectionCount && !Stopped(); ++s) {
        // The ids only: each row is read again right before its post.
        std::shared_ptr<Rows> rows;
        try {
            rows = m_db->select(QStringLiteral("SELECT bs.ID AS id FROM ") + SectionTables[s] + QStringLiteral(" bs")
                    + pendingWhere(s, pass) + QStringLiteral(" ORDER BY bs.ID"),
                {ProgramId});
        } catch (const SqlError&) {
            continue;
        }
        for (Query row(rows); !row.Eof() && !Stopped(); row.Next()) {
            QString id;
            try {
                id = row.FieldByName(QStringLiteral("id")).asString();
                SendRow(pass, s, id);
            } catch (const std::exception& e) {
                StatusLine(QStringLiteral("error"),
                    QStringLiteral("Объявление №") + id + QStringLiteral(" не отправлено: ошибка чтения данных (")
                        + QString::fromLocal8Bit(e.what()) + QStringLiteral(")."));
            }
        }
    }
}

void TSendNotice::SendRow(vx::SendPass pass, int section, const QString& id)
{
    const StopTest stop = [this] { return Stopped(); };
    const RSendHead head{ProgramId, UserName, Lname, Lang, VersionName, VersionInfo};
    const QString& table = SectionTables[section];
    SetStatus(QStringLiteral("Раздел: ") + SectionCaption(section) + QStringLiteral(" объявление №") + id);
    // A new ad whose last post was cut short waits for the user's word.
    if (m_held.contains(RecordKey(table, id))) {
        RRecordAd ad{table, id, section, AdTitle(*m_db, section, id)};
        StatusLine(QStringLiteral("error"), InDoubtSkippedText(ad));
        return;
    }
    // The row as it reads now, and its fingerprint from the same reading:
    // what is posted is what the record notes. A send list that ends with
    // the table's own columns gives the fingerprint; with another, the
    // table's row is read again in the same transaction.
    std::shared_ptr<Rows> fresh;
    QByteArray fingerprint;
    m_db->exec(QStringLiteral("BEGIN"));
    try {
        fresh = m_db->select(PendingRowByIdSql(section, pass), {ProgramId, id});
        if (!fresh->data.isEmpty()) {
            fingerprint = RowFingerprintAtEnd(*m_db, table, *fresh, 0);
            if (fingerprint.isEmpty())
                fingerprint = RowFingerprint(*m_db, table, id);
        }
        m_db->exec(QStringLiteral("COMMIT"));
    } catch (...) {
        try {
            m_db->exec(QStringLiteral("ROLLBACK"));
        } catch (const SqlError&) {
        }
        throw;
    }
    if (fresh->data.isEmpty())
        return; // no longer waiting
    const Query row(fresh);
    const RNoticePost post = BuildNoticePost(head, section, row, *m_db, stop);
    if (Stopped() || !DatabaseWritable())
        return;
    RPostOut out;
    out.ad = RRecordAd{table, id, section, AdTitle(*m_db, section, id)};
    out.pass = int(pass);
    out.fingerprint = fingerprint;
    if (HTTPSend(post.Body, 0, out) == 0)
        Count(pass, post.PhotoCount);
}

bool TSendNotice::post(const QString& url, const QByteArray& body, QByteArray* answer)
{
    m_requestSent = false;
    if (PostHook) {
        const bool exchanged = PostHook(url, body, answer);
        m_requestSent = exchanged;
        return exchanged;
    }
    http::Request request;
    request.method = "POST";
    request.url = url;
    request.body = body;
    request.contentType = "application/x-www-form-urlencoded";
    request.proxy = m_proxy;
    request.stop = &m_stop;
    request.stopGraceMs = StopGraceMs;
    if (DoWriteToLog)
        request.tracePath = DataPath(QStringLiteral("socket_log.txt"));
    const http::Response response = http::perform(request);
    m_requestSent = response.requestSent || response.exchanged;
    if (!response.exchanged)
        return false;
    *answer = response.body;
    return true;
}

int TSendNotice::HTTPSend(const QByteArray& body, int attempt, const RPostOut& out)
{
    if (NoPartsUrl.trimmed().isEmpty())
        return 2;
    if (body.isEmpty())
        return 1;
    if (attempt == 0)
        StatusLine(QStringLiteral("warning"), QStringLiteral("Передача объявления начата"));
    WriteLog(QStringLiteral("SendNotice :: HTTPSend :: Create debug object"));
    WriteLog(QStringLiteral("SendNotice :: HTTPSend :: Set hooks"));
    WriteLog(QStringLiteral("SendNotice :: HTTPSend :: Set hooks completed"));
    // The post is noted, on the disk, before it begins.
    QString why;
    if (attempt == 0 && m_record && !m_record->NoteOut(out, &why)) {
        StatusLine(QStringLiteral("error"), RecordRefusedText(m_record->path(), why));
        m_stop = true;
        return 2;
    }
    QByteArray answer;
    const bool posted = post(NoPartsUrl, body, &answer);
    // A request that never went out leaves nothing in doubt.
    const bool requestSent = m_requestSent;
    // A stop forbids every further request, the copy to the second site too.
    if (attempt == 0 && !Stopped()) {
        const bool enabled = InfoGet(QStringLiteral("Plus"), QStringLiteral("Enabled"), QStringLiteral("off"))
                                 .trimmed()
            == QLatin1String("on");
        if (enabled) {
            const QString other = InfoGet(QStringLiteral("Plus"), QStringLiteral("OtherSite"),
                QStringLiteral("VxOffline.ini"))
                                      .trimmed();
            if (!other.isEmpty() && other != QLatin1String("none") && other != QLatin1String("VxOffline.ini")) {
                StatusLine(QStringLiteral("warning"), QStringLiteral("Передача на дополнительный сервер"));
                QByteArray ignored;
                post(other, body, &ignored);
                StatusLine(QStringLiteral("warning"), QStringLiteral("Объявление на дополнительый сервер отправлено"));
            }
        }
    }
    if (!posted) {
        if (!requestSent && m_record)
            m_record->NoteSettled(out.ad.table, out.ad.id, &why);
        StatusLine(QStringLiteral("error"), QStringLiteral("Соединение с сервером не установлено"));
        return 1;
    }
    // The answer goes along: nothing of it (nor of its messages) is held any
    // more while the request is made again.
    const int state = ProcessAnswer(std::move(answer), attempt, out);
    if (state != RetryRequest)
        return state;
    // A stop forbids every further request: the ad keeps waiting.
    return Stopped() ? 1 : HTTPSend(body, attempt + 1, out);
}

int TSendNotice::ProcessAnswer(QByteArray answer, int attempt, const RPostOut& out)
{
    TServerMessages messages;
    int state = messages.GetAnswer(answer);
    answer = QByteArray(); // the messages hold what is wanted of it
    if (state == 0 && messages.MessagesCount() > 0) {
        ShowGateMessages(messages);
        // Written back even after a stop, and beside an error (another group
        // refusing, say) that does not undo a "main" message reporting the
        // ad taken: the site has it, and dropping its number would post it a
        // second time.
        QString unsaved;
        if (m_db)
            WriteBackAnswer(*m_db, messages, out.ad.table, &unsaved, &out, m_record.get());
        if (messages.HasErrors())
            state = messages.HasResultNotId(QStringLiteral("error"), QStringLiteral("main")) ? 2 : 1;
        if (!unsaved.isEmpty()) {
            // Never counted as sent; the sending stops, as the next marks
            // would meet the same refusal.
            StatusLine(QStringLiteral("error"), unsaved);
            state = 2;
        }
    } else if (state == 0) {
        // Read, and nothing taken: the ad keeps waiting, as it was.
        QString ignored;
        if (m_record)
            m_record->NoteSettled(out.ad.table, out.ad.id, &ignored);
    } else if (state == 3) {
        if (attempt < 2)
            return RetryRequest;
        StatusLine(QStringLiteral("error"), QStringLiteral("Получены не корректные данные."));
        state = 2;
    } else if (state == 4) {
        if (attempt < 4)
            return RetryRequest;
        StatusLine(QStringLiteral("error"), QStringLiteral("Сервер не ответил вовремя."));
        state = 2;
    }
    if (state == 2)
        m_stop = true;
    return state;
}

void TSendNotice::StatusLine(const QString& type, const QString& text)
{
    TMessagesList* list = MessagesList.data();
    if (!list)
        return;
    auto holder = std::make_shared<std::unique_ptr<TStatusMessage>>(TMessagesList::CreateCustomMessage());
    (*holder)->setMessageDate(clock().now());
    (*holder)->setMesType(type);
    (*holder)->setShortMessage(text);
    QMetaObject::invokeMethod(
        list, [list, holder] { list->AppendCustomMessage(holder->release()); }, Qt::QueuedConnection);
}

QString HiddenGateMessagesText(int hidden)
{
    return QStringLiteral("Остальные сообщения сервера не показаны: ") + QString::number(hidden);
}

void TSendNotice::ShowGateMessages(const TServerMessages& messages)
{
    const int count = messages.MessagesCount();
    const int shown = std::min(count, ShownGateMessages);
    for (int i = 0; i < shown; ++i)
        ShowGateMessage(*messages.GetMessage(i));
    if (count > shown)
        StatusLine(QStringLiteral("warning"), HiddenGateMessagesText(count - shown));
}

void TSendNotice::ShowGateMessage(const TServerMessage& message)
{
    TMessagesList* list = MessagesList.data();
    if (!list)
        return;
    TServerMessage shown = message;
    shown.SetText(GateMessageText(message));
    QMetaObject::invokeMethod(
        list, [list, shown = std::move(shown)] { list->AddMessage(shown); }, Qt::QueuedConnection);
}

void TSendNotice::SetStatus(const QString& text)
{
    TSendSummary* summary = SendSummary.data();
    if (!summary)
        return;
    QMetaObject::invokeMethod(summary, [summary, text] { summary->setStatusStr(text); }, Qt::QueuedConnection);
}

void TSendNotice::Count(vx::SendPass pass, int photos)
{
    TSendSummary* s = SendSummary.data();
    if (!s)
        return;
    QMetaObject::invokeMethod(
        s,
        [s, pass, photos] {
            switch (pass) {
            case vx::SendPass::Add:
                s->setCurrentForAdd(s->CurrentForAdd() + 1);
                s->setCurrentForAddPhoto(s->CurrentForAddPhoto() + photos);
                break;
            case vx::SendPass::Update:
                s->setCurrentForEdit(s->CurrentForEdit() + 1);
                s->setCurrentForAddPhoto(s->CurrentForAddPhoto() + photos);
                break;
            case vx::SendPass::Del: s->setCurrentForDelete(s->CurrentForDelete() + 1); break;
            }
        },
        Qt::QueuedConnection);
}

void TSendNotice::WriteLog(const QString& text)
{
    if (!DoWriteToLog)
        return;
    AppendExchangeLog(QStringLiteral("send_log.txt"), codec::toCp1251(text));
}

void TSendNotice::PostEndMessage()
{
    if (m_endPosted.exchange(true))
        return;
    if (QObject* form = BillingForm.data()) {
        auto* event = new TSendEndEvent;
        HandOverSent(event);
        QCoreApplication::postEvent(form, event);
    }
}

} // namespace vx
