#include "mainwindow/VxOffline.h"

#include "mainwindow/FormMain.h"
#include "mainwindow/Settings.h"
#include "mainwindow/Splash_Unit.h"
#include "mainwindow/Windows.h"
#include "platform/InstanceLock.h"
#include "platform/Paths.h"
#include "platform/PagesAhead.h"
#include "platform/ProgramIcon.h"
#include "platform/QtRussian.h"
#include "sections/Backups.h"
#include "sections/DM.h"
#include "sections/DbCheck.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QFontDatabase>
#include <QSocketNotifier>
#include <QTimer>

#include <csignal>
#include <cstring>
#include <cstdio>
#include <malloc.h>
#include <thread>
#include <sys/socket.h>
#include <unistd.h>

namespace vx {

QString UnguardedStartText(const QList<PlaceRefusal>& refusals)
{
    QStringList reasons;
    for (const PlaceRefusal& r : refusals) {
        const QString folder = QDir::toNativeSeparators(r.folder);
        const QString error = r.error ? QString::fromLocal8Bit(std::strerror(r.error)) : QString();
        switch (r.problem) {
        case PlaceRefusal::OtherOwner:
            reasons << QStringLiteral("папка %1 принадлежит другому пользователю").arg(folder);
            break;
        case PlaceRefusal::NotAFolder:
            reasons << QStringLiteral("на месте папки %1 стоит ссылка или файл").arg(folder);
            break;
        case PlaceRefusal::Unusable:
            reasons << QStringLiteral("папку %1 не удалось создать или закрыть от других пользователей (%2)").arg(folder, error);
            break;
        case PlaceRefusal::NoLockFile:
            reasons << QStringLiteral("в папке %1 не удалось создать файл блокировки (%2)").arg(folder, error);
            break;
        }
    }
    return QStringLiteral("Нет личной папки для защиты от повторного запуска: %1.\r\n"
                          "Vx Offline будет запущена, но не заметит свою вторую копию: не запускайте программу дважды "
                          "и сообщите об этом администратору компьютера.")
        .arg(reasons.join(QStringLiteral("; ")));
}

QString OtherDatabaseText(const QString& used, const OtherDatabase& other, const QString& programFolder, bool apart)
{
    const QString otherPath = QDir::toNativeSeparators(other.path);
    if (apart) {
        // With no start on record, the other is the folder's own database,
        // which no start may have used yet.
        const QString then = other.usedLast
            ? QStringLiteral("При прошлом запуске программа работала с базой данных %1: изменения, сделанные сейчас, "
                             "в нее не попадут.")
            : QStringLiteral("База данных %1 в папке программы остается как есть: изменения, сделанные сейчас, "
                             "в нее не попадут.");
        return QStringLiteral("Папка программы %1 недоступна для записи, поэтому программа работает с базой данных %2.\r\n")
                   .arg(QDir::toNativeSeparators(programFolder), QDir::toNativeSeparators(used))
            + then.arg(otherPath);
    }
    return QStringLiteral("Программа снова работает с базой данных %1 в своей папке.\r\n"
                          "При прошлом запуске папка программы была недоступна для записи, и программа работала "
                          "с базой данных %2: объявления, внесенные тогда, остались в ней.")
        .arg(QDir::toNativeSeparators(used), otherPath);
}

ProgramEntry::ProgramEntry() = default;

ProgramEntry::~ProgramEntry()
{
    m_backup.reset();
    DestroyAllWindows();
    m_main.reset();
    if (DtModMain() == m_dm.get())
        setDtModMain(nullptr);
    const QString database = m_dm ? m_dm->DB1.fileName() : QString();
    m_dm.reset();
    // The run ends here as it should, with the database closed: the next
    // start may take the short look at it, unless this run met damage.
    const bool damaged = DamageMet() || (!database.isEmpty() && DamageNoted(database));
    if (!database.isEmpty()) {
        WatchForDamage(QString());
        setDamageHook(nullptr);
    }
    if (!database.isEmpty() && !damaged)
        NoteCleanClose(database);
    releaseLock();
}

void ProgramEntry::releaseLock()
{
    if (m_lock)
        m_lock->release();
    m_lock.reset();
}

int ProgramEntry::exitStatus(Stage stage)
{
    switch (stage) {
    case Stage::Ready:
    case Stage::AlreadyRunning:
        return 0;
    default:
        return 1;
    }
}

ProgramEntry::Stage ProgramEntry::start()
{
    QApplication::setApplicationName(QStringLiteral("Vx Offline"));
    // The desktop entry the windows belong to (its name and icon in the task
    // list); under X the task bar joins them to it by their class, which is
    // the application's name (the entry's StartupWMClass).
    QGuiApplication::setDesktopFileName(QStringLiteral("org.vxoffline.VxOffline"));
    // Before the first window: Qt's own texts in Russian, and the program's
    // icon on every window it and its plug-ins open.
    InstallQtRussian();
    QApplication::setWindowIcon(ProgramIcon());
    // A data folder of the user's own starts from the shipped templates.
    SeedDataDir();
    m_switch = InfoGet(QStringLiteral("COMMON"), QStringLiteral("ALONE_IN_THE_DARK"), QStringLiteral("1"));
    const QString skin = ProgramPath(InfoGet(QStringLiteral("Path"), QStringLiteral("Skin"), QStringLiteral("Skins\\first\\skin.ini")));
    if (!QFileInfo(skin).isFile()) {
        m_reason = QStringLiteral("Vx Offline: skin file not found: ") + skin;
        std::fprintf(stderr, "%s\n", m_reason.toLocal8Bit().constData());
        return Stage::SkinMissing;
    }
    if (m_switch == QLatin1String("1")) {
        // Two starts on one data folder meet there, whatever their
        // environments say of the runtime folder.
        m_lock = std::make_unique<InstanceLock>(InstanceName, DataDir());
        if (!m_lock->tryLock()) {
            if (!m_lock->askHolderToFront())
                SkinMessageDlg(QStringLiteral("Программа Vx Offline уже запущена."), ftInformation, {bOK});
            m_lock.reset();
            return Stage::AlreadyRunning;
        }
        // No private place for the lock: the start goes on unguarded rather
        // than let another user keep this one from working, and says so.
        if (!m_lock->isLocked())
            SkinMessageDlg(UnguardedStartText(m_lock->refusals()), ftWarning, {bOK});
    }

    // The plug-in descriptions are read while the windows are built.
    TFrmMain::DescribePluginsAhead();
    auto splash = std::make_unique<TSplash>();
    splash->show();
    splash->set_alpha_channel();
    const QFileInfo exe(QCoreApplication::applicationFilePath());
    splash->set_date(exe.exists() ? exe.lastModified().date() : QDate::currentDate());

    TFrmMain::SkinAhead(skin);
    m_main = std::make_unique<TFrmMain>(nullptr, TFrmMain::Pages::WhenNeeded);
    m_main->PluginsWaitLater = true;
    // Its backing store's pages are written while the rest is built; they
    // are all in place before it is shown (at the latest when this returns).
    const WindowPages pages(m_main.get());
    m_main->FormCreate();
    if (m_main->SkinRefused) {
        releaseLock();
        return Stage::SkinRefused;
    }
    m_dm = std::make_unique<TDtModMain>();
    setDtModMain(m_dm.get());
    CreateAllWindows(m_main.get());
    if (m_lock)
        QObject::connect(m_lock.get(), &InstanceLock::frontRequested, m_main.get(), [w = m_main.get()] {
            w->showNormal();
            w->raise();
            w->activateWindow();
        });

    const DbFileState db = m_main->SetupDB();
    if (db != DbFileState::Sound) {
        releaseLock();
        switch (db) {
        case DbFileState::Missing:
            return Stage::NoDatabase;
        case DbFileState::InUse:
            return Stage::DatabaseInUse;
        case DbFileState::Damaged:
            return Stage::DatabaseDamaged;
        default:
            return Stage::DatabaseUnusable;
        }
    }
    // Another database than the last start's is never taken without a word.
    const OtherDatabase other = OtherDatabaseOfLastStart(m_dm->DB1.fileName());
    if (!other.path.isEmpty())
        SkinMessageDlg(OtherDatabaseText(m_dm->DB1.fileName(), other, ProgramDir(), DataApart()), ftWarning, {bOK});
    m_main->PlugManager->EndLoad();
    m_main->PlugManager->Run(QStringLiteral("DbWatcher"), tmtExec);
    splash.reset();
    // The copy of the day, made while the program works.
    m_backup = std::make_unique<DailyBackup>(m_dm->DB1.fileName());
    m_backup->atStart();
    return Stage::Ready;
}

int ProgramEntry::exec()
{
    m_main->show();
    const int rc = QApplication::exec();
    if (m_backup)
        m_backup->atClose();
    releaseLock();
    return rc;
}

bool DeliverGuarded(const std::function<bool()>& deliver)
{
    try {
        return deliver();
    } catch (const std::exception& e) {
        SkinMessageDlg(QString::fromUtf8(e.what()), ftError, {bOK});
    }
    return false;
}

namespace {

// The application of the program: every event goes through DeliverGuarded.
class VxApplication final : public QApplication {
public:
    using QApplication::QApplication;
    bool notify(QObject* receiver, QEvent* event) override
    {
        return DeliverGuarded([&] { return QApplication::notify(receiver, event); });
    }
};

int signalPipe[2] = {-1, -1};
struct sigaction previousTerm {};
struct sigaction previousInt {};

void onSignal(int)
{
    const char c = 1;
    [[maybe_unused]] const auto n = ::write(signalPipe[1], &c, 1);
}
} // namespace

SignalClose::SignalClose(ProgramEntry& entry)
    : m_entry(entry)
{
}

SignalClose::~SignalClose()
{
    if (!m_installed)
        return;
    sigaction(SIGTERM, &previousTerm, nullptr);
    sigaction(SIGINT, &previousInt, nullptr);
    ::close(signalPipe[0]);
    ::close(signalPipe[1]);
    signalPipe[0] = signalPipe[1] = -1;
}

bool SignalClose::install()
{
    if (m_installed || signalPipe[0] >= 0)
        return m_installed;
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, signalPipe) != 0)
        return false;
    auto* notifier = new QSocketNotifier(signalPipe[0], QSocketNotifier::Read, this);
    connect(notifier, &QSocketNotifier::activated, this, [this] {
        char c;
        [[maybe_unused]] const auto n = ::read(signalPipe[0], &c, 1);
        closeProgram();
    });
    struct sigaction sa {};
    sa.sa_handler = onSignal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    sigaction(SIGTERM, &sa, &previousTerm);
    sigaction(SIGINT, &sa, &previousInt);
    m_installed = true;
    return true;
}

void SignalClose::closeProgram() { step(); }

void SignalClose::step()
{
    // A modal window still open would keep its own loop running.
    for (int guard = 0; guard < 32; ++guard) {
        QPointer<QWidget> modal = QApplication::activeModalWidget();
        if (!modal)
            break;
        modal->close();
        QCoreApplication::processEvents();
        if (modal && modal->isVisible()) {
            // It refused for now: it ends what it runs first (the send
            // dialog its sending) and closes itself; the close goes on then.
            if (m_waitingFor != modal) {
                if (m_waitingFor)
                    m_waitingFor->removeEventFilter(this);
                m_waitingFor = modal;
                modal->installEventFilter(this);
            }
            return;
        }
    }
    if (m_entry.mainWindow())
        m_entry.mainWindow()->close();
}

bool SignalClose::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_waitingFor && event->type() == QEvent::Hide) {
        m_waitingFor->removeEventFilter(this);
        m_waitingFor = nullptr;
        QTimer::singleShot(0, this, [this] { step(); });
    }
    return QObject::eventFilter(watched, event);
}

int AnswerOnTerminal(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i) {
        const QByteArray arg(argv[i]);
        if (arg == "--version") {
            std::printf("%s\n", ProgramCaption.toUtf8().constData());
            return 0;
        }
        if (arg == "--help" || arg == "-h") {
            std::printf("%s",
                QStringLiteral("Использование: vxoffline [--help | --version]\n"
                               "%1: подготовка объявлений о транспорте, запчастях и аксессуарах без подключения к интернету.\n"
                               "\n"
                               "  --help     показать эту справку и выйти\n"
                               "  --version  показать версию программы и выйти\n"
                               "\n"
                               "Установленная программа хранит базу данных, настройки, фотографии и журналы\n"
                               "каждого пользователя в $XDG_DATA_HOME/vxoffline (обычно ~/.local/share/vxoffline);\n"
                               "переносная копия в папке, доступной для записи, хранит их в своей папке.\n")
                    .arg(ProgramCaption)
                    .toUtf8()
                    .constData());
            return 0;
        }
    }
    return -1;
}

int RunProgram(int argc, char** argv)
{
    const int answered = AnswerOnTerminal(argc, argv);
    if (answered >= 0)
        return answered;
    // One heap for every thread. The start reads the sections on threads
    // that end with it; with a heap each, what their reading left free would
    // stay with them, and the windows made next would take fresh memory.
    mallopt(M_ARENA_MAX, 1);
    // About what the windows' thread takes of the heap before the main
    // window's first paint, its backing store with it: backed by huge pages
    // where the system has them, else written while the application object
    // is made.
    HeapAhead heap(4 * 1024 * 1024, 10 * 1024 * 1024);
    VxApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(true);
    // The system's fonts are listed while the first windows are made; the
    // splash's texts are the first to need them. Done before the application
    // object goes.
    const std::jthread fonts([] { QFontDatabase::families(); });
    ProgramEntry entry;
    const ProgramEntry::Stage stage = entry.start();
    if (stage != ProgramEntry::Stage::Ready)
        return ProgramEntry::exitStatus(stage);
    SignalClose signalClose(entry);
    signalClose.install();
    return entry.exec();
}

} // namespace vx
