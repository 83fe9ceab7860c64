/*
 * Finds plug-in libraries by mask, has a helper describe them, sorts the descriptions into lists,
 * and starts, idles and unloads the chosen ones in this process. BeginLoad gathers candidates and
 * asks for descriptions, EndLoad waits a limited time, and collect stores outcomes from which
 * buildLists makes the lists anew, also for late answers. RunModule marks a library in the start
 * file, opens it and calls its "Initalize" and "Run"; a mark that outlives a crash moves to the
 * blocked file at the next load. Plug-in code may unload itself or destroy the TVXPlug, so m_alive
 * and m_loaded are checked again after it runs.
 */
#include "plugins/PluginSwitcher.h"

#include "plugins/DescriptionCache.h"
#include "plugins/PluginDescriber.h"

#include "mainwindow/MyDialogs.h"
#include "platform/Clock.h"
#include "platform/DurableFile.h"
#include "platform/Paths.h"
#include "platform/Wildcard.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMenu>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSet>
#include <QStandardPaths>
#include <QTimer>

#include <dirent.h>
#include <dlfcn.h>
#include <fnmatch.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <exception>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace vx {

namespace {

// A null or empty text gives the bare word; the catch (...) branches pass null because they have
// no text to show.
QString exceptionText(const char* what)
{
    return what && *what ? QStringLiteral("исключение: ") + QString::fromUtf8(what) : QStringLiteral("исключение");
}

// dlerror hands out the latest error once and clears it, so this has to come right after the dl
// call that failed, before another one replaces the text.
QString dlText()
{
    const char* e = dlerror();
    return e ? QString::fromLocal8Bit(e) : QString();
}

TVXInfoObj infoOf(const PluginDescription& d)
{
    TVXInfoObj info;
    // The order here has to match PluginDescription::texts: text 0 is the name, 1 the type, 2 the
    // version, 3 the owner, 4 the tag, 5 the table, 6 the icon. All are strings, so a swapped pair
    // would still compile.
    QString* fields[7] = {&info.FNameModule, &info.FTypeModule, &info.FVersionModule, &info.FOwnerModule,
        &info.FTagModule, &info.FTableModule, &info.FIconModule};
    for (int i = 0; i < 7; ++i)
        *fields[i] = QString::fromStdString(d.texts[i]);
    return info;
}

// One path shared by every TVXPlug in the process, returned by reference so that
// setDefaultDescriber can assign it. Being local to the function, it is built at first use and
// does not depend on the order of static initialization.
QString& defaultDescriber()
{
    static QString path;
    return path;
}

// The most of a list file that is read: a line cut there is left out.
constexpr qint64 ListLimit = 1 << 20;

// The lines of a list file, no further than ListLimit bytes; *cut tells
// whether the file goes on past them.
QStringList readList(const QString& path, bool* cut = nullptr)
{
    if (cut)
        *cut = false;
    QFile f(path);
    // A file that is missing or cannot be opened reads like an empty one, with *cut false.
    if (!f.open(QIODevice::ReadOnly))
        return {};
    // One byte past the limit is asked for: a file of exactly ListLimit bytes comes back whole and
    // is not taken for a cut one.
    QByteArray bytes = f.read(ListLimit + 1);
    if (bytes.size() > ListLimit) {
        if (cut)
            *cut = true;
        // Keeps everything up to the last newline within the first ListLimit bytes. With that
        // newline at index 1000, 1001 bytes stay; with none, lastIndexOf gives -1 and nothing
        // stays. Half a path must not be taken for a whole one.
        bytes.truncate(bytes.lastIndexOf('\n', ListLimit - 1) + 1);
    }
    QStringList lines;
    for (QByteArray& line : bytes.split('\n')) {
        // Lines ending in CR LF are accepted too; a CR left on would keep the path from matching
        // any candidate.
        if (line.endsWith('\r'))
            line.chop(1);
        if (!line.isEmpty())
            lines << QString::fromUtf8(line);
    }
    return lines;
}

// The prefixes of the start file's lines: a start writes the first before
// the library is loaded for its "Initalize"; a Load writes the second for a
// library whose description got no answer in time.
const QString StartingPrefix = QStringLiteral("starting ");
const QString DescribingPrefix = QStringLiteral("describing ");

// Lists in the start file the libraries whose loading or "Initalize" is
// under way (a start inside another's included), beside the other lines the
// file holds; the file goes when it would be empty. The file is replaced
// whole, so a crash at any moment leaves it readable. A start marked is
// there for the next start after a crash of the program, which the system
// outlives with what was written: it does not wait for the disk. A start
// cleared does: after a power cut a library that started well must not come
// back as one that ended the program. Empty, or why it was not written.
QString markStart(const QString& startFile, const QString& path, bool starting)
{
    // Keyed by the start file and shared by the whole process, so nested starts see each other's
    // marks. If A's "Initalize" starts B, the file lists A and B; when B is cleared it is written
    // again with A alone.
    static QHash<QString, QStringList> underWay;
    QStringList& list = underWay[startFile];
    if (starting)
        list << path;
    else
        list.removeOne(path);
    QStringList lines;
    // Old "starting" lines are dropped and written anew from the list, while "describing" lines
    // pass through untouched, as they wait for the next load.
    for (const QString& line : readList(startFile))
        if (!line.startsWith(StartingPrefix))
            lines << line;
    for (const QString& p : list)
        lines << StartingPrefix + p;
    // The reference list points into underWay and is dead after this, so nothing below may use it.
    if (list.isEmpty())
        underWay.remove(startFile);
    QString why;
    if (lines.isEmpty()) {
        RemoveFileDurably(startFile, &why);
        return why;
    }
    QByteArray bytes;
    for (const QString& line : lines)
        bytes += (line + QLatin1Char('\n')).toUtf8();
    if (starting)
        ReplaceFileWhole(startFile, bytes, false, &why);
    else
        ReplaceFileDurably(startFile, bytes, false, &why);
    return why;
}

// The version is left out on purpose of this test, as dropOlder uses it to choose among entries
// that match here. Letter case does not count.
bool samePlugin(const TVXInfoObj& a, const TVXInfoObj& b)
{
    return a.OwnerModule().toLower() == b.OwnerModule().toLower() && a.NameModule().toLower() == b.NameModule().toLower()
        && a.TypeModule().toLower() == b.TypeModule().toLower();
}

// Of the entries of one plug-in (same owner, name and type) the newest
// version stays, of equal newest ones the last found; the others go.
void dropOlder(QVector<TPluginEntry>& list)
{
    // The result goes into a separate list because each entry is compared with all the others,
    // including those already rejected. The entries that stay keep their order.
    QVector<TPluginEntry> kept;
    for (int i = 0; i < list.size(); ++i) {
        const RVXModuleInfo mine = list[i].info.DetailVersion();
        bool older = false;
        for (int j = 0; j < list.size() && !older; ++j) {
            if (j == i || !samePlugin(list[i].info, list[j].info))
                continue;
            const int c = RVXModuleInfo::compare(list[j].info.DetailVersion(), mine);
            // With versions 1, 2, 2 of one plug-in at positions 0, 1, 2, the first goes because 2
            // is newer, the second because an equal one stands later, and the third stays. Just
            // one of each plug-in can pass.
            older = c > 0 || (c == 0 && j > i);
        }
        if (!older)
            kept.append(list[i]);
    }
    list = kept;
}

// Works on the text alone: "/usr/lib/" and "/usr/./lib" both become "/usr/lib", but links are not
// followed.
QString folderKey(const QString& folder)
{
    return QDir::cleanPath(folder);
}

} // namespace

// Gives UTF-8 text ending in a zero byte, for plug-ins that hold on to plain pointers. Each call
// stores a new copy, even of a text given before.
const char* PluginText(const QString& text)
{
    static std::mutex lock;
    static auto* kept = new std::vector<std::unique_ptr<char[]>>(); // never freed: the pointers last
    const QByteArray utf8 = text.toUtf8();
    auto copy = std::make_unique<char[]>(static_cast<size_t>(utf8.size()) + 1);
    // The extra byte is the zero that QByteArray keeps after its data.
    std::memcpy(copy.get(), utf8.constData(), static_cast<size_t>(utf8.size()) + 1);
    const std::lock_guard<std::mutex> guard(lock);
    // When the vector grows it moves the owning pointers, not the character arrays, so pointers
    // handed out earlier stay valid.
    kept->push_back(std::move(copy));
    return kept->back().get();
}

// Reads up to four numbers split by dots; further parts are ignored. "2.5.x.7.9" gives 2, 5, 0, 7:
// a part that is not a number, or is too big for 32 bits, counts as 0.
RVXModuleInfo RVXModuleInfo::parse(const QString& version)
{
    RVXModuleInfo r;
    quint32* numbers[4] = {&r.BuildMain, &r.MajorMain, &r.MinorMain, &r.BuildModule};
    const QStringList parts = version.split(QLatin1Char('.'));
    for (int i = 0; i < 4 && i < parts.size(); ++i) {
        bool ok = false;
        const uint value = parts[i].toUInt(&ok, 10);
        *numbers[i] = ok ? value : 0;
    }
    return r;
}

int RVXModuleInfo::compare(const RVXModuleInfo& a, const RVXModuleInfo& b)
{
    const quint32 x[4] = {a.BuildMain, a.MajorMain, a.MinorMain, a.BuildModule};
    const quint32 y[4] = {b.BuildMain, b.MajorMain, b.MinorMain, b.BuildModule};
    for (int i = 0; i < 4; ++i)
        if (x[i] != y[i])
            return x[i] < y[i] ? -1 : 1;
    return 0;
}

QString TVXInfoObj::Text() const
{
    // All seven texts go in with one arg call, which fills the places in a single pass; with
    // chained calls a "%2" inside a plug-in's own text would be replaced as well.
    return QStringLiteral("Информация о модуле: \nName: %1\nModuleType: %2\nModuleVersion: %3\nOwner: %4\nTag: %5\n"
                          "UseTable: %6\nModuleIcon: %7")
        .arg(FNameModule, FTypeModule, FVersionModule, FOwnerModule, FTagModule, FTableModule, FIconModule);
}

TVXPlug::TVXPlug()
    : m_alive(std::make_shared<bool>(true))
    , m_context(std::make_unique<QObject>())
{
    // aboutToBlock comes when the event loop has run out of work, which makes it the idle signal.
    // The dispatcher exists only once the application object does; without it no connection is
    // made and DoIdle has to be called by others.
    if (QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance())
        QObject::connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, m_context.get(), [this] { DoIdle(); });
}

TVXPlug::~TVXPlug()
{
    // The descriptions still coming are taken: a library that hangs is
    // remembered however soon the program ends.
    OnListsChanged = nullptr;
    // Waits without a deadline, so each describing is finished when collect runs and m_pending
    // ends up empty. OnListsChanged is cleared before, and started libraries are not closed here:
    // that is left to CloseAll.
    for (const Pending& p : m_pending)
        p.describing->wait();
    collect();
    *m_alive = false;
    // Deleting the context cuts the idle signal, the menu items and the late timer from this
    // object. Frames of RunModule, RelayIdle or callInto still on the stack hold their own m_alive
    // and see it turned false.
    m_context.reset();
    InfoFunc = nullptr;
    OnMessage = nullptr;
    OnIdle = nullptr;
}

void TVXPlug::AddMask(const QString& mask) { m_masks << mask; }

// A log file set by the caller takes the start, blocked and cache files along into its folder;
// otherwise they go to the data folder that belongs to the program folder.
QString TVXPlug::startFolder() const
{
    if (!m_logFile.isEmpty())
        return QFileInfo(m_logFile).absolutePath();
    return QDir::cleanPath(DataDirFor(programFolder()));
}

// The order counts: startLists names the first file in which it finds a library, so the program
// folder's lists come before those of the data folder. Where both are one folder it is listed
// once.
QStringList TVXPlug::startFolders() const
{
    const QString chosen = startFolder();
    if (!m_logFile.isEmpty())
        return {chosen};
    // The program folder's own lists count wherever the files are written.
    QStringList folders{QDir::cleanPath(programFolder())};
    if (!folders.contains(chosen))
        folders << chosen;
    return folders;
}

QString TVXPlug::logFile() const
{
    return m_logFile.isEmpty() ? startFolder() + QStringLiteral("/plugin_log.txt") : m_logFile;
}

QString TVXPlug::programFolder() const
{
    return m_programFolder.isEmpty() ? ProgramDir() : m_programFolder;
}

QString TVXPlug::startFile() const { return startFolder() + QStringLiteral("/plugin_start.txt"); }

QString TVXPlug::blockedFile() const { return startFolder() + QStringLiteral("/plugin_blocked.txt"); }

QString TVXPlug::descriptionsFile() const { return startFolder() + QStringLiteral("/plugin_info.cache"); }

void TVXPlug::setDefaultDescriber(const QString& path) { defaultDescriber() = path; }

// The path set on this object wins, then the one set for the process, then the helper beside the
// executable.
QString TVXPlug::describer() const
{
    if (!m_describer.isEmpty())
        return m_describer;
    if (!defaultDescriber().isEmpty())
        return defaultDescriber();
    return QCoreApplication::applicationDirPath() + QStringLiteral("/VxPluginInfo");
}

// Only reads the files, so DescribeAhead can use it before a load without moving or deleting
// anything. The blocked files of all folders are read first: a library blocked in any of them is
// not reported as fresh again.
TVXPlug::StartLists TVXPlug::startLists() const
{
    StartLists lists;
    for (const QString& folder : startFolders()) {
        const QString blocked = folder + QStringLiteral("/plugin_blocked.txt");
        bool cut = false;
        for (const QString& path : readList(blocked, &cut))
            if (!lists.blocked.contains(path))
                lists.blocked.insert(path, blocked);
        if (cut)
            lists.cut << blocked;
    }
    for (const QString& folder : startFolders()) {
        const QString start = folder + QStringLiteral("/plugin_start.txt");
        bool cut = false;
        for (const QString& line : readList(start, &cut)) {
            const bool starting = line.startsWith(StartingPrefix);
            const bool describing = line.startsWith(DescribingPrefix);
            // "starting /a/b.so" loses its first 9 characters and leaves "/a/b.so". A line with
            // neither prefix is cut nowhere, and the test below drops it.
            const QString path = line.mid(starting ? StartingPrefix.size() : describing ? DescribingPrefix.size() : 0);
            if ((starting || describing) && !path.isEmpty() && !lists.blocked.contains(path)
                && !lists.fresh.contains(path)) {
                lists.fresh << path;
                lists.freshFrom.insert(path, start);
                // The first line naming a library decides the message the user gets: if a
                // "describing" line comes before a "starting" one for the same path, it counts as
                // a description that got no answer.
                if (starting)
                    lists.freshStarting.insert(path);
            }
        }
        if (cut)
            lists.cut << start;
    }
    return lists;
}

// Asks early for what a coming BeginLoad would ask for, leaving out blocked, fresh and already
// kept libraries. The masks have to be added before. BeginLoad picks the result up through
// TakeDescribedAhead, given the same helper.
void TVXPlug::DescribeAhead(const QStringList& includeFolders) const
{
    const StartLists lists = startLists();
    const DescriptionCache kept(descriptionsFile());
    std::vector<std::string> paths;
    for (const QString& path : candidates(includeFolders))
        if (!lists.blocked.contains(path) && !lists.fresh.contains(path) && !kept.find(path, LibraryIdentity(path)))
            paths.push_back(QFile::encodeName(path).toStdString());
    // The vx:: is needed, since the method of the same name hides the free function here.
    if (!paths.empty())
        vx::DescribeAhead(QFile::encodeName(describer()).toStdString(), std::move(paths), describeTimes());
}

QHash<QString, QString> TVXPlug::blockedLibraries() const
{
    const StartLists lists = startLists();
    for (const QString& file : lists.cut)
        log(file, QStringLiteral("прочитано только начало файла (%1 байт), строки дальше не учитываются").arg(ListLimit));
    // The libraries left in the start files go into the blocked file first;
    // only once that is on the disk do the start files go. A blocked file
    // that cannot be written leaves them in the start files, for the next
    // Load to move.
    const QString file = blockedFile();
    // Stays true when there is nothing to move, so start files that hold only libraries blocked
    // already, or unusable lines, are cleared away too.
    bool moved = true;
    if (!lists.fresh.isEmpty()) {
        QByteArray added;
        for (const QString& path : lists.fresh)
            added += (path + QLatin1Char('\n')).toUtf8();
        QString why;
        moved = ReplaceFileDurably(file, added, true, &why);
        if (!moved)
            log(file, QStringLiteral("не записан (%1); модули, оставленные в файле запусков, остаются в нем и не "
                                     "загружаются")
                          .arg(why));
    }
    if (moved) {
        for (const QString& folder : startFolders()) {
            const QString start = folder + QStringLiteral("/plugin_start.txt");
            QString why;
            // If the file stays, the libraries just moved are not fresh at the next load, because
            // startLists finds them in the blocked file first.
            if (QFileInfo::exists(start) && !RemoveFileDurably(start, &why))
                log(start, why);
        }
    }
    QHash<QString, QString> blocked = lists.blocked;
    for (const QString& path : lists.fresh) {
        // Names the file that really holds the line now, because the user is told to delete it
        // from there: after a failed move that is still the start file.
        const QString holder = moved ? file : lists.freshFrom.value(path);
        blocked.insert(path, holder);
        const QString what = lists.freshStarting.contains(path)
            ? QStringLiteral("в прошлый раз завершил программу аварийно при запуске")
            : QStringLiteral("при прошлом запуске не ответил, пока читалось его описание,");
        // Shown for fresh libraries only. Once the line has moved to the blocked file, later loads
        // just log the refusal; after a failed move the library is fresh again and the message
        // returns.
        messages().messageDlg(QStringLiteral("Модуль расширения %1 %2 и больше не загружается.\n"
                                             "Чтобы разрешить его снова, удалите его строку из файла %3.")
                                  .arg(path, what, holder),
            ftWarning, {bOK});
    }
    return blocked;
}

// Adds "describing" lines to the start file; the next blockedLibraries moves them on to the
// blocked file, and markStart leaves them in place until then.
void TVXPlug::rememberTimedOut(const QStringList& paths) const
{
    if (paths.isEmpty())
        return;
    QByteArray added;
    for (const QString& path : paths)
        added += (DescribingPrefix + path + QLatin1Char('\n')).toUtf8();
    QString why;
    if (!ReplaceFileDurably(startFile(), added, true, &why))
        log(startFile(), QStringLiteral("не записан (%1)").arg(why));
}

void TVXPlug::log(const QString& path, const QString& reason) const
{
    // Opened and closed for each line, so lines written earlier are already with the system if a
    // plug-in crashes the program. A log that cannot be opened is passed over silently and does
    // not stop the caller.
    QFile f(logFile());
    if (!f.open(QIODevice::Append | QIODevice::Text))
        return;
    const QString stamp = clock().now().toString(QStringLiteral("dd.MM.yyyy hh:mm:ss"));
    f.write((stamp + QLatin1Char(' ') + path + QStringLiteral(": ") + reason + QLatin1Char('\n')).toUtf8());
}

// The order is PATH, then the given folders, then the program folder. It sets the order of the
// candidates and so which of two equal versions dropOlder keeps: the one found last.
QStringList TVXPlug::folders(const QStringList& includeFolders) const
{
    QStringList result;
    const auto listed = [&result](const QString& folder) {
        const QString key = folderKey(folder);
        return std::any_of(result.cbegin(), result.cend(),
            [&key](const QString& f) { return folderKey(f).compare(key, Qt::CaseInsensitive) == 0; });
    };
    // Only absolute entries: a relative one would depend on the current folder.
    for (const QString& entry : qEnvironmentVariable("PATH").split(QDir::listSeparator()))
        if (!entry.isEmpty() && QDir::isAbsolutePath(entry))
            result << entry;
    for (const QString& folder : includeFolders) {
        if (folder.isEmpty())
            continue;
        // A relative folder from the caller is resolved against the current folder at this moment;
        // one that does not exist is left out.
        const QString absolute = QFileInfo(folder).absoluteFilePath();
        if (QFileInfo(absolute).isDir() && !listed(absolute))
            result << absolute;
    }
    // Added without looking for a duplicate; candidates skips a folder it has already listed.
    result << programFolder();
    return result;
}

QStringList TVXPlug::candidates(const QStringList& includeFolders) const
{
    QVector<QRegularExpression> masks;
    std::vector<QByteArray> patterns;
    std::vector<PlainWildcard> plainMasks;
    for (const QString& mask : m_masks) {
        // The converted pattern is anchored, so a mask has to fit the whole name: "*.so" does not
        // match "a.so.1".
        masks << QRegularExpression(QRegularExpression::wildcardToRegularExpression(mask),
            QRegularExpression::CaseInsensitiveOption);
        patterns.push_back(QFile::encodeName(mask));
        // The view stays good while patterns grows: a QByteArray holds its bytes on the heap, and
        // moving the object leaves them where they are.
        plainMasks.emplace_back(std::string_view(patterns.back().constData(), size_t(patterns.back().size())));
    }
    // A name in plain ASCII is matched on its bytes; any other is read as
    // text and matched as such. The PATH folders hold thousands of files
    // and only a few plug-ins: the scan looks at the names only, and at the
    // file itself only for a name that matches.
    const auto matches = [&](const char* name, int mask) {
        const QByteArray& pattern = patterns[size_t(mask)];
        // Three steps from cheap to dear: an empty result means the quick matcher gives no answer
        // for this pair, then fnmatch takes plain ASCII, and the regular expression handles the
        // rest.
        if (const std::optional<bool> plain = plainMasks[size_t(mask)].match(name))
            return *plain;
        if (PlainAscii(name) && PlainAscii(pattern.constData()))
            return ::fnmatch(pattern.constData(), name, FNM_CASEFOLD) == 0;
        return masks[mask].match(QFile::decodeName(name)).hasMatch();
    };

    // The candidates in folder order, per folder mask by mask in name order.
    // A file met again (a folder listed twice, a link) is read once; a
    // folder met again (PATH names /bin and /usr/bin, one folder on most
    // systems) would only bring files met already, and is not listed again.
    QStringList candidates;
    QSet<QPair<quint64, quint64>> seen, listed;
    for (const QString& folder : folders(includeFolders)) {
        const QDir dir(folder);
        // A folder that is missing or unreadable is skipped without a log line.
        DIR* d = ::opendir(QFile::encodeName(folder).constData());
        if (!d)
            continue;
        struct stat folderStat {};
        // If fstat fails the folder is scanned all the same; the seen set still keeps its files
        // from being taken twice.
        if (::fstat(::dirfd(d), &folderStat) == 0) {
            const QPair<quint64, quint64> identity(quint64(folderStat.st_dev), quint64(folderStat.st_ino));
            if (listed.contains(identity)) {
                ::closedir(d);
                continue;
            }
            listed.insert(identity);
        }
        // Per mask, the names that match it.
        std::vector<QStringList> names(masks.size());
        while (const dirent* e = ::readdir(d)) {
            if (std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0)
                continue;
            // A name may match several masks and then stands in several lists; seen lets it
            // through once, at the place of the first mask.
            for (int m = 0; m < masks.size(); ++m)
                if (matches(e->d_name, m))
                    names[size_t(m)] << QFile::decodeName(e->d_name);
        }
        ::closedir(d);
        for (QStringList& list : names) {
            // readdir promises no order, so sorting makes the result the same on every run. The
            // comparison goes by character codes, which puts "B" before "a".
            std::sort(list.begin(), list.end(), [](const QString& a, const QString& b) { return a.compare(b) < 0; });
            for (const QString& name : std::as_const(list)) {
                const QString path = dir.absoluteFilePath(name);
                struct stat st {};
                // stat follows links: a link to a regular file counts, while folders, devices and
                // links that lead nowhere are dropped.
                if (::stat(QFile::encodeName(path).constData(), &st) != 0 || !S_ISREG(st.st_mode))
                    continue;
                if (seen.contains({quint64(st.st_dev), quint64(st.st_ino)}))
                    continue;
                // Recorded under device and inode, so the first path found for a file is the one
                // used from here on.
                seen.insert({quint64(st.st_dev), quint64(st.st_ino)});
                candidates << path;
            }
        }
    }
    return candidates;
}

// Does both halves at once. A caller may also use BeginLoad alone: Run and CreateMenu call EndLoad
// themselves.
void TVXPlug::Load(const QStringList& includeFolders)
{
    BeginLoad(includeFolders);
    EndLoad();
}

void TVXPlug::BeginLoad(const QStringList& includeFolders)
{
    // What a Load before this one still waited for is taken first: its
    // refusals are logged and its libraries that hung remembered.
    FinishDescribing();
    QFile::remove(logFile());
    m_casuals.clear();
    m_executes.clear();
    m_structures.clear();
    m_informs.clear();
    // m_described, m_identities and m_outcomes run in parallel: index i means the same library in
    // all three. m_logged counts the outcomes at the front that the log is done with.
    m_described.clear();
    m_identities.clear();
    m_outcomes.clear();
    m_logged = 0;
    m_kept = std::make_unique<DescriptionCache>(descriptionsFile());

    const QStringList candidates = this->candidates(includeFolders);

    // A library that ended a start in its loading or its "Initalize", or
    // whose description got no answer in time, is not read again.
    const QHash<QString, QString> blocked = blockedLibraries();
    std::vector<std::string> paths;
    for (const QString& path : candidates) {
        const auto listed = blocked.constFind(path);
        if (listed != blocked.cend()) {
            log(path, QStringLiteral("не загружается: он в списке файла %1 (при одном из прошлых запусков программа "
                                     "завершилась аварийно при его запуске, или его описание "
                                     "не было прочитано вовремя); чтобы разрешить его снова, удалите его строку "
                                     "из этого файла")
                          .arg(listed.value()));
            continue;
        }
        m_described << path;
        // The identity is taken before the helper is asked about the library, so a file replaced
        // in between has its description kept under the identity it had before.
        m_identities.push_back(LibraryIdentity(path));
        paths.push_back(QFile::encodeName(path).toStdString());
    }
    m_outcomes.resize(paths.size());
    // m_loadBegun is still false here, so a following EndLoad returns at once, and the lists stay
    // empty as cleared above.
    if (paths.empty()) {
        saveKeptOnceDescribed();
        return;
    }

    // The descriptions read ahead serve the files they cover; the others
    // are described now.
    const std::string helper = QFile::encodeName(describer()).toStdString();
    std::map<std::string, int> asked;
    for (size_t i = 0; i < paths.size(); ++i)
        asked.emplace(paths[i], static_cast<int>(i));
    std::vector<bool> covered(paths.size(), false);
    // A file as it was when its description was kept is not read again.
    bool fromKept = false;
    for (size_t i = 0; i < paths.size(); ++i) {
        if (std::optional<PluginDescription> d = m_kept->find(m_described[int(i)], m_identities[i])) {
            DescribeOutcome outcome;
            outcome.described = true;
            outcome.description = std::move(*d);
            m_outcomes[i] = std::move(outcome);
            covered[i] = fromKept = true;
        }
    }
    if (std::shared_ptr<vx::Describing> ahead = TakeDescribedAhead(helper)) {
        Pending p{ahead, {}};
        for (const std::string& path : ahead->paths()) {
            const auto found = asked.find(path);
            // files turns a position in the describing into an index of this load, with -1 for an
            // outcome nobody here needs. If A, B, C were read ahead and this load has D, A, C with
            // C already kept, files becomes 1, -1, -1.
            const int mine = found == asked.end() || covered[size_t(found->second)] ? -1 : found->second;
            if (mine >= 0)
                covered[size_t(mine)] = true;
            p.files.push_back(mine);
        }
        m_pending.push_back(std::move(p));
    }
    std::vector<std::string> rest;
    // rest and fresh.files grow together: outcome k of the new describing belongs to library
    // fresh.files[k].
    Pending fresh;
    for (size_t i = 0; i < paths.size(); ++i) {
        if (covered[i])
            continue;
        rest.push_back(paths[i]);
        fresh.files.push_back(static_cast<int>(i));
    }
    if (!rest.empty()) {
        fresh.describing = vx::Describing::begin(helper, std::move(rest), describeTimes());
        m_pending.push_back(std::move(fresh));
    }
    m_loadBegun = true;
    // Kept descriptions fill the lists right away, without waiting for the helper.
    if (fromKept)
        buildLists();
    saveKeptOnceDescribed();
}

void TVXPlug::EndLoad()
{
    // Run and CreateMenu call this each time, so it works once per BeginLoad and otherwise returns
    // at once.
    if (!m_loadBegun)
        return;
    m_loadBegun = false;
    // Waits as long as the describings may keep the start waiting; what
    // has not come by then is taken later.
    auto until = std::chrono::steady_clock::now();
    // One deadline serves all describings, the latest start plus waitMs, and time since the start
    // counts. With waitMs at 3000 and a describing begun 1000 ms ago, at most 2000 ms remain; if
    // the deadline has passed, nothing is waited for.
    for (const Pending& p : m_pending)
        until = std::max(until, p.describing->started() + std::chrono::milliseconds(describeTimes().waitMs));
    for (const Pending& p : m_pending)
        p.describing->waitUntil(until);
    collect();
    if (!m_pending.empty()) {
        // Owned by the context, so it goes with this object. It looks for late descriptions every
        // 50 ms and stops itself once m_pending is empty, with deleteLater because it is then
        // inside its own signal.
        auto* timer = new QTimer(m_context.get());
        timer->setObjectName(QStringLiteral("LateDescriptions"));
        timer->setInterval(50);
        QObject::connect(timer, &QTimer::timeout, m_context.get(), [this, timer] {
            collectLate();
            if (m_pending.empty())
                timer->deleteLater();
        });
        timer->start();
    }
}

// Moves the outcomes that have arrived into m_outcomes, without waiting. True when at least one
// new description came, in which case the lists have been built anew.
bool TVXPlug::collect()
{
    bool described = false;
    QStringList timedOut;
    for (auto p = m_pending.begin(); p != m_pending.end();) {
        // Finished first: then every outcome is among those read.
        const bool finished = p->describing->finished();
        const std::vector<std::optional<DescribeOutcome>> outcomes = p->describing->outcomes();
        for (size_t i = 0; i < outcomes.size() && i < p->files.size(); ++i) {
            const int mine = p->files[i];
            // The same outcomes are read again on each pass until their describing is finished, so
            // those taken before are skipped here, as are the ones this load has no use for.
            if (mine < 0 || !outcomes[i] || m_outcomes[size_t(mine)])
                continue;
            const DescribeOutcome& outcome = *outcomes[i];
            m_outcomes[size_t(mine)] = outcome;
            if (outcome.timedOut)
                timedOut << m_described[mine];
            described = described || outcome.described;
            // A description that came with a note is used now but not kept, so that library is
            // asked again at the next load.
            if (outcome.described && outcome.note.empty() && m_kept)
                m_kept->keep(m_described[mine], m_identities[size_t(mine)], outcome.description);
        }
        p = finished ? m_pending.erase(p) : std::next(p);
    }
    rememberTimedOut(timedOut);
    saveKeptOnceDescribed();
    // The log follows the files' order: a file's line waits for the
    // outcomes of the files before it.
    for (; m_logged < m_outcomes.size() && m_outcomes[m_logged]; ++m_logged) {
        // If the outcomes of files 0 and 2 are in, only file 0 is handled and m_logged stops at 1;
        // when file 1 answers, 1 and 2 follow in one go.
        const DescribeOutcome& outcome = *m_outcomes[m_logged];
        const QString& path = m_described[int(m_logged)];
        if (!outcome.described) {
            QString reason = QString::fromStdString(outcome.reason);
            if (outcome.timedOut)
                reason += QStringLiteral("; со следующего запуска он не загружается");
            log(path, reason);
        } else if (!outcome.note.empty()) {
            log(path, QStringLiteral("описание прочитано, но ") + QString::fromStdString(outcome.note));
        }
    }
    if (described)
        buildLists();
    return described;
}

// m_kept lives from BeginLoad until the last describing is finished. Earlier calls do nothing
// because m_pending still has entries, later ones because m_kept is gone.
void TVXPlug::saveKeptOnceDescribed()
{
    if (!m_pending.empty() || !m_kept)
        return;
    m_kept->save(m_described);
    m_kept.reset();
}

// Starts from nothing each time, because a late description may land between others or push out an
// older version. Any index into the lists may therefore mean another plug-in afterwards.
void TVXPlug::buildLists()
{
    m_casuals.clear();
    m_executes.clear();
    m_structures.clear();
    m_informs.clear();
    for (int i = 0; i < m_described.size(); ++i) {
        const std::optional<DescribeOutcome>& outcome = m_outcomes[size_t(i)];
        if (!outcome || !outcome->described)
            continue;
        const TPluginEntry entry{m_described[i], infoOf(outcome->description)};
        const QString owner = entry.info.OwnerModule().toLower();
        // Tested first, so "exec" as owner or as type wins: owner "struct" with type "exec" lands
        // in m_executes. An owner that fits no case makes a casual plug-in.
        if (owner == QLatin1String("exec") || entry.info.TypeModule().toLower() == QLatin1String("exec"))
            m_executes << entry;
        else if (owner == QLatin1String("struct"))
            m_structures << entry;
        else if (owner == QLatin1String("info"))
            m_informs << entry;
        else
            m_casuals << entry;
    }
    dropOlder(m_casuals);
    dropOlder(m_executes);
    dropOlder(m_structures);
    dropOlder(m_informs);
    // A started plug-in keeps its library's entry, wherever it stands now;
    // one whose entry went (a newer version came) stays started without one.
    for (TLoadedPlugInfo& loaded : m_loaded) {
        // Found again by path, as positions shift: a plug-in started from index 2 moves to 3 when
        // a late description is placed before it. Without an entry ListIndex stays -1, which other
        // methods test before using it.
        const QString path = m_loadedPaths.value(loaded.LibHandle);
        const QVector<TPluginEntry>& entries = list(loaded.ModuleType);
        loaded.ListIndex = -1;
        for (int i = 0; i < entries.size(); ++i)
            if (entries[i].path == path)
                loaded.ListIndex = i;
    }
}

// For descriptions that come after the start: the owner is told, but only if the lists were built
// anew. EndLoad calls collect directly, so it makes no such call.
void TVXPlug::collectLate()
{
    if (collect() && OnListsChanged)
        OnListsChanged();
}

// Unlike EndLoad, waits until each describing is finished. Clearing m_loadBegun turns a later
// EndLoad into a no-op.
void TVXPlug::FinishDescribing()
{
    m_loadBegun = false;
    if (m_pending.empty())
        return;
    for (const Pending& p : m_pending)
        p.describing->wait();
    collectLate();
}

// Also serves as the test whether a library is still started, needed after any call that may have
// unloaded it; -1 means it is not.
int TVXPlug::loadedIndex(void* handle) const
{
    for (int i = 0; i < m_loaded.size(); ++i)
        if (m_loaded[i].LibHandle == handle)
            return i;
    return -1;
}

bool TVXPlug::unloadPending(void* handle) const { return m_unloadAsked.value(handle, false); }

bool TVXPlug::Run(int listIndex, TModuleType kind)
{
    EndLoad();
    return RunModule(listIndex, kind);
}

bool TVXPlug::Run(const QString& name, TModuleType kind)
{
    EndLoad();
    // The second round comes only after FinishDescribing, which empties m_pending, so a name that
    // is still unknown then ends in false. The list is searched afresh, since its contents may
    // have changed.
    for (int round = 0; round < 2; ++round) {
        const QVector<TPluginEntry>& entries = list(kind);
        // Searched from the end, so of several entries with the same name the last one is started.
        for (int i = entries.size() - 1; i >= 0; --i)
            if (entries[i].info.NameModule().compare(name, Qt::CaseInsensitive) == 0)
                return RunModule(i, kind);
        // Its description may still be coming.
        if (m_pending.empty())
            break;
        FinishDescribing();
    }
    return false;
}

// True only when "Initalize" gave a value other than 0, "Run" returned without throwing, and the
// library is still started after that.
bool TVXPlug::RunModule(int index, TModuleType kind)
{
    const QVector<TPluginEntry>& entries = list(kind);
    if (index < 0 || index >= entries.size())
        return false;
    for (const TLoadedPlugInfo& loaded : m_loaded)
        if (loaded.ListIndex == index && loaded.ModuleType == kind)
            return false; // runs at most once at a time
    // A copy, because code run below can rebuild the lists or destroy this object while the path
    // is still needed.
    const TPluginEntry entry = entries[index];

    // A program with only a QCoreApplication has no cursor to change.
    const bool cursor = qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr;
    if (cursor)
        QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    const auto restoreCursor = qScopeGuard([cursor] {
        if (cursor)
            QGuiApplication::restoreOverrideCursor();
    });

    // Written before the library is loaded and cleared after its
    // "Initalize": a start that ends the program in the library's
    // constructors or there leaves it for the next start's Load. (A kept
    // description was read while what the library links may have been
    // another.)
    const std::shared_ptr<bool> alive = m_alive;
    const QString starting = startFile();
    if (const QString why = markStart(starting, entry.path, true); !why.isEmpty())
        log(starting, QStringLiteral("не записан (%1)").arg(why));
    bool marked = true;
    // Clears the mark once, either when "Initalize" ends or on a return before it was reached.
    // markStart needs only local values, while log uses this object and therefore asks alive
    // first.
    const auto clearStart = [&] {
        if (!marked)
            return;
        marked = false;
        if (const QString why = markStart(starting, entry.path, false); !why.isEmpty() && *alive)
            log(starting, QStringLiteral("не записан (%1)").arg(why));
    };
    const auto clearedOnReturn = qScopeGuard([&] { clearStart(); });

    // RTLD_NOW makes a missing symbol fail here and not in the middle of a later call. RTLD_LOCAL
    // keeps the exports apart, as each plug-in has functions of the same names. The library's
    // constructors run inside this call.
    void* handle = dlopen(QFile::encodeName(entry.path).constData(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        log(entry.path, QStringLiteral("не загружается при запуске: ") + dlText());
        return false;
    }
    // dlopen gives the same handle for a library that is already open and counts one more use. The
    // dlclose takes back just that use, and the running plug-in stays loaded.
    if (loadedIndex(handle) >= 0) {
        dlclose(handle); // the same library is started through another entry
        return false;
    }

    void* block = nullptr;
    if (InfoFunc) {
        try {
            block = InfoFunc(kind, entry.info.NameModule(), index, entries, handle);
        } catch (...) {
            // An exception counts like a null block: the start is refused further down, where fail
            // can also unload the library.
            block = nullptr;
        }
        if (!*alive)
            return false;
    }
    // Entered before "Initalize" runs, so that symbol and UnloadLib already know the handle when
    // the plug-in calls back from there. From here on a failure has to go through UnloadLib and
    // not a bare dlclose.
    m_loaded.append({handle, index, kind});
    m_loadedPaths.insert(handle, entry.path);

    const auto fail = [&](const QString& reason) {
        log(entry.path, reason);
        UnloadLib(handle);
        return false;
    };
    // Calls into the plug-in; false with the reason when it threw.
    const auto call = [&](const char* what, const std::function<void()>& fn, QString* reason) {
        try {
            callInto(handle, fn);
            return true;
        } catch (const std::exception& e) {
            *reason = QLatin1String(what) + QStringLiteral(": ") + exceptionText(e.what());
        } catch (...) {
            *reason = QLatin1String(what) + QStringLiteral(": ") + exceptionText(nullptr);
        }
        return false;
    };

    const auto initalize = reinterpret_cast<VxInitalizeFn>(dlsym(handle, "Initalize"));
    if (!initalize)
        return fail(QStringLiteral("нет функции Initalize"));
    if (!block)
        return fail(QStringLiteral("запуск отменен: нет сведений для Initalize"));
    int32_t result = 0;
    QString reason;
    const bool initalized = call("Initalize", [&] {
        // The mark goes as soon as "Initalize" returns or throws, before "Run" is called. A crash
        // in "Run" therefore does not get the library blocked.
        const auto cleared = qScopeGuard([&] { clearStart(); });
        result = initalize(static_cast<void***>(block));
    }, &reason);
    // Comes first: if the plug-in destroyed this object, even loadedIndex and fail may not be used
    // any more.
    if (!*alive)
        return false;
    if (loadedIndex(handle) < 0)
        return false; // it had itself unloaded meanwhile
    if (!initalized)
        return fail(reason);
    // 0 is the plug-in's way to refuse the start; it is unloaded and "Run" is not called.
    if (result == 0)
        return fail(QStringLiteral("Initalize вернула 0"));
    const auto run = reinterpret_cast<VxRunFn>(dlsym(handle, "Run"));
    if (!run)
        return fail(QStringLiteral("нет функции Run"));
    const bool ran = call("Run", [&] { run(); }, &reason);
    if (!*alive)
        return false;
    if (loadedIndex(handle) < 0)
        return false;
    if (!ran)
        return fail(reason);
    return true;
}

// A handle that is not started is ignored, so asking twice does no harm.
void TVXPlug::UnloadLib(void* handle)
{
    const int i = loadedIndex(handle);
    if (i < 0)
        return;
    // Code of this library is on the stack, and closing it now would remove the code the call
    // returns to.
    if (m_depth.value(handle) > 0) {
        m_unloadAsked.insert(handle, true); // done when the outermost call returns
        return;
    }
    // All records go before dlclose, so code that runs during the closing finds the library no
    // longer started. A later dlopen may give the same handle value, which must not inherit an old
    // unload request or idle refusal.
    const TLoadedPlugInfo loaded = m_loaded.takeAt(i);
    m_loadedPaths.remove(handle);
    m_unloadAsked.remove(handle);
    m_idleRefused.remove(handle);
    if (dlclose(handle) != 0) {
        const QVector<TPluginEntry>& entries = list(loaded.ModuleType);
        if (loaded.ListIndex >= 0 && loaded.ListIndex < entries.size())
            log(entries[loaded.ListIndex].path, QStringLiteral("не выгружается: ") + dlText());
        messages().messageDlg(QStringLiteral("a-a-a-a-a-a"), ftCustom, {bOK});
    }
}

// Builds one submenu per type from the casual plug-ins, after EndLoad has taken the descriptions
// that came in time.
QMenu* TVXPlug::CreateMenu(const QString& caption, TMenuStyle, bool, QWidget* parent)
{
    EndLoad();
    auto* menu = new QMenu(caption, parent);
    menu->setObjectName(QStringLiteral("PluginMenu"));
    QStringList types;
    for (int i = 0; i < m_casuals.size(); ++i) {
        // Types are grouped whatever their letter case, under the first spelling met: "Video",
        // "audio", "VIDEO" give "Video" with items 0 and 2, and "audio" with item 1.
        const QString type = m_casuals[i].info.TypeModule();
        if (types.contains(type, Qt::CaseInsensitive))
            continue;
        types << type;
        QMenu* group = menu->addMenu(type);
        group->setObjectName(QStringLiteral("PluginGroup%1").arg(types.size() - 1));
        for (int j = i; j < m_casuals.size(); ++j) {
            if (m_casuals[j].info.TypeModule().compare(type, Qt::CaseInsensitive) != 0)
                continue;
            QAction* item = group->addAction(m_casuals[j].info.NameModule());
            item->setObjectName(QStringLiteral("PluginItem%1").arg(j));
            // The item holds a position in m_casuals, not a name, so a menu fits only the lists it
            // was built from; OnListsChanged is the sign to build another. With the context as
            // receiver, a click after this object is gone does nothing.
            QObject::connect(item, &QAction::triggered, m_context.get(), [this, j] { Run(j, tmtCasual); });
        }
    }
    return menu;
}

// Starts nothing: it looks for a started exec plug-in by name. One whose entry has left the list
// cannot be found here. handle may be null; otherwise it is set to null when nothing is found.
bool TVXPlug::ExecuteLoaded(const QString& name, void** handle) const
{
    for (const TLoadedPlugInfo& loaded : m_loaded) {
        if (loaded.ModuleType != tmtExec || loaded.ListIndex < 0 || loaded.ListIndex >= m_executes.size())
            continue;
        if (m_executes[loaded.ListIndex].info.NameModule().compare(name, Qt::CaseInsensitive) == 0) {
            if (handle)
                *handle = loaded.LibHandle;
            return true;
        }
    }
    if (handle)
        *handle = nullptr;
    return false;
}

// When it returns false, *info is left as it was. The texts come from PluginText, so they outlast
// both the lists and this object.
bool TVXPlug::GetInfo(TModuleType kind, int index, TPluginInfo* info) const
{
    const QVector<TPluginEntry>& entries = list(kind);
    if (!info || index < 0 || index >= entries.size())
        return false;
    const TVXInfoObj& d = entries[index].info;
    info->Name = PluginText(d.NameModule());
    info->ModuleType = PluginText(d.TypeModule());
    info->ModuleVersion = PluginText(d.VersionModule());
    info->Owner = PluginText(d.OwnerModule());
    info->Tag = PluginText(d.TagModule());
    info->UseTable = PluginText(d.TableModule());
    info->ModuleIcon = PluginText(d.IconModule());
    std::fill(std::begin(info->Var_array), std::end(info->Var_array), nullptr);
    return true;
}

void TVXPlug::DoMessage(const TPluginMsg& msg)
{
    if (OnMessage)
        OnMessage(msg);
}

void TVXPlug::DoIdle()
{
    // If OnIdle runs an event loop of its own, that loop signals idle again; the flag keeps DoIdle
    // from entering itself.
    if (m_inIdle || !OnIdle)
        return;
    const std::shared_ptr<bool> alive = m_alive;
    m_inIdle = true;
    // OnIdle may destroy this object, so the flag is reset only while alive. The guard also resets
    // it when OnIdle throws.
    const auto done = qScopeGuard([this, &alive] {
        if (*alive)
            m_inIdle = false;
    });
    OnIdle();
}

void TVXPlug::RelayIdle()
{
    const std::shared_ptr<bool> alive = m_alive;
    // Goes over a copy, because "MyIdle" may start or unload plug-ins and so change m_loaded. Each
    // handle is checked again below before it is used.
    const QVector<TLoadedPlugInfo> started = m_loaded;
    for (const TLoadedPlugInfo& loaded : started) {
        if (!*alive)
            return;
        void* handle = loaded.LibHandle;
        if (loadedIndex(handle) < 0 || unloadPending(handle) || m_idleRefused.contains(handle))
            continue;
        // "MyIdle" is optional: a library without it is passed over and stays started.
        const auto idle = reinterpret_cast<VxIdleFn>(symbol(handle, "MyIdle"));
        if (!idle)
            continue;
        QString reason;
        try {
            callInto(handle, idle);
            continue;
        } catch (const std::exception& e) {
            reason = exceptionText(e.what());
        } catch (...) {
            reason = exceptionText(nullptr);
        }
        if (!*alive)
            return;
        // One that threw gets no more idle calls while it stays started.
        if (loadedIndex(handle) >= 0)
            m_idleRefused.insert(handle);
        const QVector<TPluginEntry>& entries = list(loaded.ModuleType);
        if (loaded.ListIndex >= 0 && loaded.ListIndex < entries.size())
            log(entries[loaded.ListIndex].path,
                QStringLiteral("MyIdle: ") + reason + QStringLiteral("; больше не вызывается"));
    }
}

void TVXPlug::CloseAll()
{
    // A copy, since UnloadLib takes entries out of m_loaded. A library whose code is running now
    // is only noted and closes when its outermost call returns.
    const QVector<TLoadedPlugInfo> started = m_loaded;
    for (const TLoadedPlugInfo& loaded : started)
        UnloadLib(loaded.LibHandle);
}

const QVector<TPluginEntry>& TVXPlug::list(TModuleType kind) const
{
    static const QVector<TPluginEntry> none;
    switch (kind) {
    case tmtCasual: return m_casuals;
    case tmtInfo: return m_informs;
    case tmtExec: return m_executes;
    // Other kinds get a shared empty list, so callers need no special case: their range checks
    // fail and they return false.
    default: return none;
    }
}

// Every call into a plug-in's own functions goes through here, so that UnloadLib can tell whether
// the library is in use. The guard also runs when fn throws, and the exception travels on to the
// caller.
void TVXPlug::callInto(void* handle, const std::function<void()>& fn)
{
    const std::shared_ptr<bool> alive = m_alive;
    ++m_depth[handle];
    const auto done = qScopeGuard([this, handle, &alive] {
        if (!*alive)
            return;
        // Suppose "Run" asks to unload its own library during a nested "MyIdle": the depth falls
        // from 2 to 1 and nothing happens, then "Run" returns, it reaches 0, and UnloadLib is
        // called.
        if (--m_depth[handle] > 0)
            return;
        m_depth.remove(handle);
        if (m_unloadAsked.take(handle))
            UnloadLib(handle);
    });
    fn();
}

// Only handles of started libraries reach dlsym; one that is closed already gives null, the same
// answer as a missing function.
void* TVXPlug::symbol(void* handle, const char* name) const
{
    if (!handle || !name || loadedIndex(handle) < 0)
        return nullptr;
    return dlsym(handle, name);
}

} // namespace vx
