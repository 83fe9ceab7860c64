#pragma once
// The main window: starts and ends the program's work, shows the sections and
// offers the shared services the rest of the program calls.
#include "mainwindow/MyDialogs.h"
#include "plugins/PluginHost.h"
#include "plugins/PluginSwitcher.h"
#include "sections/DbCheck.h"

#include <QMainWindow>
#include <QStringList>
#include <memory>

class QAction;
class QActionGroup;
class QBoxLayout;
class QComboBox;
class QLabel;
class QLineEdit;
class QMenu;
class QMenuBar;
class QPushButton;
class QTabWidget;
class QWidget;

namespace vx {

class SkinData;
class TSectionGrid;
class UserChooser;

class TFrmMain : public QMainWindow {
    Q_OBJECT
public:
    // Which section pages the window builds when it is made: all of them,
    // or none until each is first needed (the one shown first, and any other
    // when it is turned to or reached by name).
    enum class Pages { All, WhenNeeded };
    explicit TFrmMain(QWidget* parent = nullptr, Pages pages = Pages::All);
    ~TFrmMain() override;
    // Set by the program's start before FormCreate: the plug-ins' descriptions
    // are then read while the window and the database are made, and waited
    // for where a plug-in or the plug-in menu is first needed.
    bool PluginsWaitLater = false;

    // Query slots on the one connection.
    void SQ1o(const QString& sql);
    void SQ1e(const QString& sql);
    void SQ2o(const QString& sql);
    void SQ3o(const QString& sql);
    void SQ3e(const QString& sql);
    static QString UnicodeToStr(const QString& s);

    // Settings file.
    static QString InfoGet(const QString& section, const QString& key, const QString& def);
    static void InfoSave(const QString& section, const QString& key, const QString& text);

    // Identity and users.
    static QString GetProgramId();
    static QString GetVolumeSerial(const QString& driveLetter);
    void EnsureDiskId();
    bool UserLogin();
    void AddNewUser(const QString& login, const QString& password);
    void WriteToLogSQ(const QString& text);

    int Sh_mes(const QString& mode, const QString& text);

    // Start-up and shut-down.
    void FormCreate();
    // Sound: the connection is open. Otherwise the file is missing, held by
    // another program or damaged: the message is shown, nothing was written.
    DbFileState SetupDB();
    void FormShow();
    void FormActivate();
    void FormDeactivate();
    void FormResize();
    void StartUp();
    bool DCheck();
    void UpdateFace();
    void UpdatePlusMenu();
    void FormClose();

    // Menu handlers.
    void N16Click();
    void N9Click();
    void N4Click();
    void N1Click();
    void N3Click();
    void itmMessagesClick();
    void N8Click();
    void N11Click();
    void N12Click();
    void N5Click(); // "users", with the right manag_users
    void N6Click(); // "History", with the right hist_view

    // Plug-in services: the manager's events and the requests of plug-ins.
    void* PluginInfo(TModuleType kind, const QString& name, int index, const QVector<TPluginEntry>& list,
        void* handle);
    void PluginMessage(const TPluginMsg& msg);
    void WMUser(quint64 wParam, qint64 lParam);
    void PluginIdle();
    // The plug-in manager and its services, the libraries of the program's
    // "Plug-ins/" folder found (part of FormCreate).
    void CreatePlugins();
    // The plug-in libraries: their mask and folders.
    static inline const QString PluginMask = QStringLiteral("*.vxp");
    static QStringList PluginFolders();
    // Has the plug-in descriptions read while the program builds its
    // windows; CreatePlugins takes them when the files are the same.
    static void DescribePluginsAhead();
    // The skin read and put on the application before the windows are made,
    // so that no widget is styled twice; FormCreate takes it when it names
    // the same file, and reads the file itself otherwise.
    static void SkinAhead(const QString& fileName);
    // Starts an exec plug-in by name when the right (if any) is held; nothing
    // without the plug-in services.
    // True when the plug-in was started.
    bool RunPlugin(const QString& name, const QString& right = QString());
    // The history grid handed to the plug-in "History" (the real grid of the
    // section unless replaced).
    void setHistoryGridFactory(HistoryGridFactory factory);
    // What the plug-in services ask of this window.
    PluginHostWindow& pluginWindow() { return *m_pluginWindow; }

    // Sections and volumes.
    void SetupCategories();
    bool CheckBaseVersion();
    void SwitchVolume();
    void LayoutMainBox();
    void AutoButtonClick();
    void SpecButtonClick();
    void MotoButtonClick();
    void WaterButtonClick();
    void TuningButtonClick();
    void TyreButtonClick();
    void Auto2PartsButtonClick();
    void MotoPartsButtonClick();
    void SpecPartsButtonClick();
    void SoundButtonClick();
    void MainBoxCloseUp();
    void PageControlChange();
    // The section button pressed (-1: none).
    int PressedSectionButton() const;

    // Ad commands of the toolbar.
    void AddNoticeBtnClick();
    void EditNoticeBtnClick();
    void SeldNoticeBtnClick();
    void DeleteNoticeBtnClick();
    void towwwBtnClick();
    void TransferDataBtnClick();

    // The login's chooser; the user-selection window unless a test sets one.
    void setUserChooser(UserChooser* chooser) { m_chooser = chooser; }

    // Start-up state.
    bool UserEnter = false;
    bool IsFirstTime = false;
    bool StartUpDone = false;
    bool StartUpOk = false;
    // A complete update of the reference tables closed the program.
    bool HandBookJustUpdate = false;
    bool SkinRefused = false; // the skin file's extension was not ".ini" or ".skn"
    QString SkinFileName;
    QString BuildDate;
    std::unique_ptr<TVXPlug> PlugManager;
    std::unique_ptr<PluginHost> PluginServices; // lives as long as PlugManager
    std::unique_ptr<SkinData> spSkinData1;

    // Controls named as the rest of the program reaches them.
    QMenuBar* spSkinMainMenuBar1 = nullptr;
    QMenu* N16 = nullptr;
    QMenu* N18 = nullptr;
    QMenu* N10 = nullptr;
    QAction *N7 = nullptr, *N9 = nullptr, *N5 = nullptr, *N6 = nullptr, *N20 = nullptr, *N11 = nullptr,
            *N12 = nullptr;
    QAction *N1 = nullptr, *N3 = nullptr, *itmMessages = nullptr, *N8 = nullptr;
    QWidget* MainPanel = nullptr;
    QLabel* MainLabel = nullptr;
    QComboBox* MainBox = nullptr;
    QTabWidget* PageControl = nullptr;
    QList<QPushButton*> SectionButtons;
    QList<TSectionGrid*> SectionGrids;

    // The controls of one section's tab page, named by the section's prefix P.
    struct SectionControls {
        QWidget* page = nullptr;
        QWidget* topPanel = nullptr;   // PTopPanel: display mode, search
        TSectionGrid* grid = nullptr;  // PGrid
        QLabel* countLabel = nullptr;  // PLabel
        QLabel* modeLabel = nullptr;   // PLabel2
        QComboBox* filter = nullptr;   // PFilter
        QLineEdit* editFind = nullptr; // EditFindP
        QLabel* find = nullptr;        // PFind
        QLabel* findEx = nullptr;      // PFindEx
        QLabel* clearLbl = nullptr;    // PClearLbl
        QLabel* stdLabel = nullptr;    // PStdLabel: shown instead of a switched-off grid
    };
    // One entry per section; a page not built yet has only its (empty) page.
    QList<SectionControls> Sections;
    // The controls of a section whose page is built, or null: what a page
    // shows is brought up to date when it is built, so a change of a page
    // not built yet has nothing to do on the screen.
    SectionControls* BuiltSection(int section);
    // The controls of the section, its page built first when it is not yet.
    SectionControls* EnsureSection(int section);

    // Toolbar and status.
    QPushButton* AddNoticeBtn = nullptr;
    QPushButton* EditNoticeBtn = nullptr;
    QPushButton* SeldNoticeBtn = nullptr;
    QPushButton* DeleteNoticeBtn = nullptr;
    QPushButton* towwwBtn = nullptr;
    QPushButton* TransferDataBtn = nullptr;
    QWidget* spSkinPanel2 = nullptr; // "отметить как «продано»" beside the sold button
    QLabel* spSkinStatusPanel1 = nullptr;
    QMenu* PopupMenu = nullptr; // the grids' popup menu

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void buildMenu();
    void buildFace();
    // A section's tab page, empty until fillSectionPage makes its controls.
    void addSectionPage(int section);
    void fillSectionPage(int section);
    // A switched-off chapter's section shows its label instead of its grid.
    void showSwitchedOff(int section);
    void buildToolbar(QWidget* parent, QBoxLayout* layout);
    void sectionButtonClicked(int button);
    // Logs the engine's reason, shows the message that ends the program and
    // keeps the close from writing to the database.
    // path: the file the message names (the program's database by default).
    void refuseDatabase(const DbFileCheck& check, const QString& path = QString());

    // Puts the menu "Расширения" of the casual plug-ins into the main menu,
    // in place of the one built before.
    void BuildPluginMenu();

    UserChooser* m_chooser = nullptr;
    QMenu* m_pluginMenu = nullptr;
    std::unique_ptr<PluginHostWindow> m_pluginWindow;
    HistoryGridFactory m_historyGrids;
    bool m_shown = false;
    QList<int> m_switchedOff; // the sections of switched-off chapters
    bool m_activated = false;
    bool m_closed = false;
    bool m_dbRefused = false; // the database could not be used: it is left alone
};

extern TFrmMain* FrmMain;

// Texts of the program.
extern const QString ProgramVersion;  // "3.2.8"
extern const QString ProgramCaption;  // "Vx Offline 3.2.8"
extern const QString InstanceName;    // the single-instance lock's name
extern const int DatabaseLockWaitMs;  // how long the start waits for another program's lock on the database
// The first write of the start the database refused: what happened and what
// to do, then the engine's own words (error), for its result code.
QString StartWriteRefusedText(const QString& error, int code);

} // namespace vx
