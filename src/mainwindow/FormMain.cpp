/*
 * Runs the program's main window from its start to its end: the skin and database checks, the
 * login, the loading of the ads, the switching between sections and the closing. The constructor
 * builds menu, buttons and pages; FormCreate and SetupDB prepare the skin, the plug-ins and the
 * database. The first showEvent calls FormShow and queues FormActivate, which checks and converts
 * the database, calls StartUp and then enables the window or closes it. After that a section
 * button or MainBox leads to SwitchVolume, which sets CurrentVolume and CurrentSection, and the
 * page control follows these. StartUpOk, StartUpDone, UserEnter and m_dbRefused carry the outcome
 * of the start between the steps.
 */
#include "mainwindow/FormMain.h"

#include "exchange/SendRecord.h"

#include "adforms/common/FieldHint.h"
#include "adforms/common/HandBooks.h"
#include "mainwindow/DbConvert.h"
#include "exchange/FormNews.h"
#include "exchange/FormParam.h"
#include "exchange/UnitTransmit.h"
#include "mainwindow/FormExSearch.h"
#include "mainwindow/FormSelectUser.h"
#include "mainwindow/SectionSearch.h"
#include "mainwindow/AdCommands.h"
#include "mainwindow/GridActions.h"
#include "mainwindow/ColumnFilterEditor.h"
#include "mainwindow/GridHelpers.h"
#include "mainwindow/GridScroll.h"
#include "mainwindow/SectionGrid.h"
#include "mainwindow/SectionViews.h"
#include "mainwindow/Volumes.h"
#include "mainwindow/Settings.h"
#include "mainwindow/Splash_Unit.h"
#include "mainwindow/Users.h"
#include "mainwindow/Windows.h"
#include "platform/ButtonKeys.h"
#include "platform/Paths.h"
#include "platform/Skin.h"
#include "platform/VolumeId.h"
#include "plugins/GridComplex.h"
#include "sections/Backups.h"
#include "sections/DM.h"

#include <sqlite3.h>
#include "sections/Rights.h"
#include "sections/SData2.h"
#include "sections/ColumnDescriptors.h"
#include "sections/Filters.h"
#include "sections/Records.h"
#include "sections/ReserveUnit.h"
#include "sections/SqlLower.h"
#include "sections/SectionModel.h"

#include <QActionGroup>
#include <QApplication>
#include <QButtonGroup>
#include <QCloseEvent>
#include <QElapsedTimer>
#include <QComboBox>
#include <QKeyEvent>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenuBar>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>
#include <QLineEdit>
#include <QStatusBar>
#include <QVBoxLayout>

#include <utility>

namespace vx {

TFrmMain* FrmMain = nullptr;
const QString ProgramVersion = QStringLiteral("3.2.8");
const QString ProgramCaption = QStringLiteral("Vx Offline 3.2.8");
const QString InstanceName = QStringLiteral("Tornavel_Offline_3.2.8");
const int DatabaseLockWaitMs = 2000;

QString StartWriteRefusedText(const QString& error, int code)
{
    QString what;
    // SQLite keeps the primary result code in the low 8 bits of an extended one, for example 517 &
    // 0xff = 5, the busy code. A full disk is picked out before the file states because it has
    // advice of its own.
    if ((code & 0xff) == SQLITE_FULL)
        what = QStringLiteral("на диске не осталось свободного места. Освободите место на диске и запустите Vx Offline снова.");
    else
        switch (StateOfSqlError(code)) {
        case DbFileState::InUse:
            what = QStringLiteral("база данных занята другой программой, которая в нее записывает. "
                                  "Закройте ту программу и запустите Vx Offline снова.");
            break;
        case DbFileState::ReadOnly:
        case DbFileState::NoAccess:
            what = QStringLiteral("запись в базу данных запрещена. "
                                  "Разрешите запись в файл базы данных и в его папку и запустите Vx Offline снова.");
            break;
        case DbFileState::Damaged:
            what = QStringLiteral("база данных повреждена. Закройте программу и запустите ее снова: "
                                  "при запуске она проверит файл и предложит восстановить его из резервной копии.");
            break;
        default:
            what = QStringLiteral("база данных отказала в записи.");
        }
    return QStringLiteral("Не все данные, которые программа записывает при запуске, сохранены в базе данных: ") + what
        + QStringLiteral("\r\n(") + error + QStringLiteral(")\r\nПодробности записаны в файл sq_log.txt.");
}

namespace {

// The sections' pages are chosen with the buttons above them: the page
// control's tabs are never shown. Its tab bar measures no tab, as Qt lays
// out every tab again at each one added (fourteen pages: about 200 size
// hints, each a style sheet lookup and a text measure).
class UnshownTabs : public QTabBar {
public:
    explicit UnshownTabs(QWidget* parent)
        : QTabBar(parent)
    {
        hide();
    }

protected:
    QSize tabSizeHint(int) const override { return {}; }
    QSize minimumTabSizeHint(int) const override { return {}; }
};

class PageControlWidget : public QTabWidget {
public:
    explicit PageControlWidget(QWidget* parent)
        : QTabWidget(parent)
    {
        // setTabBar is protected in QTabWidget, which is why a subclass is needed, and Qt wants
        // the bar replaced before the first page is added.
        setTabBar(new UnshownTabs(this));
    }
};

// While it lives, every write of the start that the database refuses is
// written to "sq_log.txt"; once one is refused as busy (another program
// writing), the rest of the start does not wait for that program. tell()
// shows the first refusal once.
class StartWrites {
public:
    explicit StartWrites(Database& db)
        : m_db(db)
        , m_wait(db.busyWait())
    {
        // The hook found here is kept for the destructor to put back. While this object lives,
        // refusals come to refused() and are not passed on to the earlier hook.
        m_previous = setSwallowedErrorHook(
            [this](const QString& sql, const QString& error, int code) { refused(sql, error, code); });
    }
    ~StartWrites()
    {
        setSwallowedErrorHook(std::move(m_previous));
        // Undoes the wait of 0 that refused() may have set. SetupDB's connection can be closed by
        // now, so it is asked first.
        if (m_db.isOpen())
            m_db.setBusyWait(m_wait);
    }
    // The hook holds this object's address, and the destructor restores the earlier hook; a copy
    // would restore it a second time.
    StartWrites(const StartWrites&) = delete;
    StartWrites& operator=(const StartWrites&) = delete;

    void tell()
    {
        // std::exchange empties m_first while handing its text over, so a second call shows
        // nothing.
        if (!m_first.isEmpty())
            SkinMessageDlg(StartWriteRefusedText(std::exchange(m_first, QString()), m_firstCode), ftWarning, {bOK});
    }

private:
    static bool writes(const QString& sql)
    {
        const QString word = sql.trimmed().section(QLatin1Char(' '), 0, 0).toUpper();
        return word == QLatin1String("INSERT") || word == QLatin1String("UPDATE") || word == QLatin1String("DELETE")
            || word == QLatin1String("REPLACE");
    }
    void refused(const QString& sql, const QString& error, int code)
    {
        if (!writes(sql))
            return;
        WriteToLogSQ(error + QLatin1Char(' ') + sql.trimmed());
        // The message needs one cause, so the first refusal is kept with its code; later ones go
        // to the log alone.
        if (m_first.isEmpty()) {
            m_first = error;
            m_firstCode = code;
        }
        if (StateOfSqlError(code) == DbFileState::InUse && m_db.isOpen())
            m_db.setBusyWait(0);
    }

    Database& m_db;
    int m_wait;
    QString m_first;
    int m_firstCode = 0;
    SwallowedError m_previous;
};

// The strings are UTF-8 or plain Latin letters: title is read with fromUtf8 and page, an object
// name, with fromLatin1.
struct SectionFace {
    const char* page;
    const char* prefix;
    const char* title;
};
// The position is the section number used by CurrentSection, Sections, SectionGrids and
// buttonForSection. Moving an entry would break tests by number, such as the one for 4 (Half) and
// 6 (constr) in TransferDataBtnClick.
const SectionFace kSections[SectionCount] = {
    {"Auto", "Auto", "Автомобили"},
    {"Spec", "Spec", "Спецтехника"},
    {"Moto", "Moto", "Мотоциклы"},
    {"Water", "Water", "Водная техника"},
    {"Half", "Half", "Распил"},
    {"Hlam", "Hlam", "Автомобили на запчасти"},
    {"constr", "Constr", "Конструкторы"},
    {"tuning", "Tuning", "Тюнинг"},
    {"tyre", "Tyre", "Шины"},
    {"wheel", "Wheel", "Диски"},
    {"tyrewheel", "TyreWheel", "Шины на дисках"},
    {"sound", "Sound", "Автозвук"},
    {"powerparts", "PowerParts", "Спецтехника / запчасти"},
    {"motoparts", "MotoParts", "Мотоциклы / запчасти"},
};

struct ButtonFace {
    const char* name;
    const char* caption;
};
// The position is the button's id in the button group and also the index into the handlers of
// sectionButtonClicked, so the two orders must match: TyreButton is 5 in both. It is no section
// number: TuningButton is button 4 but leads to section 7.
const ButtonFace kButtons[10] = {
    {"AutoButton", "Автомобили"},
    {"SpecButton", "Спецтехника"},
    {"MotoButton", "Мототехника"},
    {"WaterButton", "Водная техника"},
    {"TuningButton", "Тюнинг"},
    {"TyreButton", "Шины и диски"},
    {"Auto2PartsButton", "Авто на запчасти"},
    {"MotoPartsButton", "Мотозапчасти"},
    {"SpecPartsButton", "Запчасти спецтехники"},
    {"SoundButton", "Автозвук"},
};

// Section button pressed for the active page at the end of the start.
const char* buttonForSection(int section)
{
    // Sections 4, 5 and 6 are chapters under the cars button, and 8, 9 and 10 share the tyres
    // button. Sections 11 to 13 give null, and FormActivate then leaves the pressed button as it
    // is.
    switch (section) {
    case 0: case 4: case 5: case 6: return "AutoButton";
    case 1: return "SpecButton";
    case 2: return "MotoButton";
    case 3: return "WaterButton";
    case 7: return "TuningButton";
    case 8: case 9: case 10: return "TyreButton";
    default: return nullptr;
    }
}

// What the plug-in services ask of the main window.
class MainPluginWindow final : public PluginHostWindow {
public:
    explicit MainPluginWindow(TFrmMain& w)
        : m(w)
    {
    }
    bool UserEnter() const override { return m.UserEnter; }
    QString SkinFileName() const override { return m.SkinFileName; }
    QString StyleSheet() const override { return m.spSkinData1 ? m.spSkinData1->styleSheet() : QString(); }
    // Null as long as there is no data module, so the services can ask before the database is set
    // up.
    sqlite3* Connection() const override { return DtModMain() ? DtModMain()->DB1.handle() : nullptr; }
    void UpdateFace() override { m.UpdateFace(); }
    void LoadAllSections(const QString& mode) override { vx::LoadAllSections(mode); }
    void FillSectionGrid(int section, int mode) override { vx::FillSectionGrid(section, mode); }
    int ActiveTab() const override { return m.PageControl->currentIndex(); }
    void RefreshSectionView(int section) override
    {
        // A section number outside the range is ignored here and not used as an index.
        if (section >= 0 && section < SectionCount)
            vx::RefreshSectionView(section);
    }
    void RestoreNotice(int section, qint64 historyId) override { vx::RestoreNotice(section, historyId); }
    bool SplashShown() const override { return Splash != nullptr; }
    void DrawSplashStatus(const QString& text) override
    {
        if (Splash)
            Splash->draw_status_string(text);
    }
    void BringToFront() override
    {
        // raise() does not bring a minimized window back, so it is restored first.
        if (m.isMinimized())
            m.showNormal();
        m.raise();
        m.activateWindow();
    }
    void Minimize() override { m.showMinimized(); }

private:
    TFrmMain& m;
};

} // namespace

TFrmMain::TFrmMain(QWidget* parent, Pages pages)
    : QMainWindow(parent)
    , m_pluginWindow(std::make_unique<MainPluginWindow>(*this))
    , m_historyGrids([](int section) { return CreateHistoryGridTable(section); })
{
    FrmMain = this;
    setObjectName(QStringLiteral("FrmMain"));
    setWindowTitle(ProgramCaption);
    setMinimumSize(790, 537);
    resize(1200, 720);
    buildMenu();
    buildFace();
    // buildFace gives every section a tab with an empty page. The controls are made at once only
    // for Pages::All; otherwise EnsureSection makes them when a page is first needed.
    if (pages == Pages::All)
        for (int k = 0; k < SectionCount; ++k)
            fillSectionPage(k);
    SetSectionGridBuilder(&SetupSectionGrids);
    SetFiltersReload([](int section) { LoadSection(section); });
    // The field preview of an ad dialog leaves the screen while another program is active.
    connect(qApp, &QGuiApplication::applicationStateChanged, this, &FieldHintApplicationState);
}

TFrmMain::~TFrmMain()
{
    // The services were made over m_pluginWindow and PlugManager, so they go first, while both
    // still exist.
    PluginServices.reset();
    // The global is cleared only if it still points here; a window made later may have taken it
    // over.
    if (FrmMain == this)
        FrmMain = nullptr;
}

void TFrmMain::buildMenu()
{
    spSkinMainMenuBar1 = menuBar();
    spSkinMainMenuBar1->setObjectName(QStringLiteral("spSkinMainMenuBar1"));
    auto action = [this](QMenu* menu, const char* name, const QString& caption, void (TFrmMain::*handler)()) {
        QAction* a = menu->addAction(caption);
        a->setObjectName(QString::fromLatin1(name));
        // A null handler leaves the menu item without a command.
        if (handler)
            connect(a, &QAction::triggered, this, handler);
        return a;
    };
    N16 = spSkinMainMenuBar1->addMenu(QStringLiteral("Файл"));
    N16->setObjectName(QStringLiteral("N16"));
    N7 = action(N16, "N7", QStringLiteral("Настройка соединений"), &TFrmMain::N16Click);
    N9 = action(N16, "N9", QStringLiteral("Контактные данные ..."), &TFrmMain::N9Click);
    N5 = action(N16, "N5", QStringLiteral("Управление пользователями"), &TFrmMain::N5Click);
    N6 = action(N16, "N6", QStringLiteral("История изменений"), &TFrmMain::N6Click);
    N20 = action(N16, "N20", QStringLiteral("Выход"), &TFrmMain::N4Click);
    N10 = N16->addMenu(QStringLiteral("Передача данных на сторонний сайт"));
    N10->setObjectName(QStringLiteral("N10"));
    // An action group is exclusive by default, so one of the two items is checked at a time. N11
    // is only the first setting: UpdatePlusMenu sets both from the stored value during the start.
    auto* group = new QActionGroup(this);
    N11 = action(N10, "N11", QStringLiteral("включена"), &TFrmMain::N11Click);
    N12 = action(N10, "N12", QStringLiteral("отключена"), &TFrmMain::N12Click);
    for (QAction* a : {N11, N12}) {
        a->setCheckable(true);
        group->addAction(a);
    }
    N11->setChecked(true);

    N18 = spSkinMainMenuBar1->addMenu(QStringLiteral("Сервис"));
    N18->setObjectName(QStringLiteral("N18"));
    N1 = action(N18, "N1", QStringLiteral("Обновить справочники"), &TFrmMain::N1Click);
    N18->addSeparator()->setObjectName(QStringLiteral("N2"));
    N3 = action(N18, "N3", QStringLiteral("Разместить объявления в интернете"), &TFrmMain::N3Click);
    itmMessages = action(N18, "itmMessages", QStringLiteral("Посмотреть сообщения"), &TFrmMain::itmMessagesClick);
    N18->addSeparator()->setObjectName(QStringLiteral("N4"));
    N8 = action(N18, "N8", QStringLiteral("Показать код программы"), &TFrmMain::N8Click);
}

void TFrmMain::buildFace()
{
    auto* central = new QWidget(this);
    central->setObjectName(QStringLiteral("CentralPanel"));
    auto* layout = new QVBoxLayout(central);
    layout->setContentsMargins(4, 4, 4, 4);

    MainPanel = new QWidget(central);
    MainPanel->setObjectName(QStringLiteral("MainPanel"));
    auto* top = new QVBoxLayout(MainPanel);
    top->setContentsMargins(0, 0, 0, 0);
    auto* buttonsRow = new QHBoxLayout;
    auto* buttonGroup = new QButtonGroup(this);
    // Keeps one section button pressed at a time, which is what PressedSectionButton relies on.
    buttonGroup->setExclusive(true);
    for (int i = 0; i < 10; ++i) {
        auto* b = new QPushButton(QString::fromUtf8(kButtons[i].caption), MainPanel);
        b->setObjectName(QString::fromLatin1(kButtons[i].name));
        b->setCheckable(true);
        b->setProperty("Tag", i);
        b->setProperty("skinElement", QStringLiteral("vx_section_button"));
        b->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Fixed); // never clip the caption
        TakesOwnEnter(b);
        buttonGroup->addButton(b, i);
        buttonsRow->addWidget(b);
        SectionButtons << b;
    }
    // idClicked comes from the user's click and not from setChecked, so the start can press a
    // button without running its handler.
    connect(buttonGroup, &QButtonGroup::idClicked, this, &TFrmMain::sectionButtonClicked);
    buttonsRow->addStretch();
    auto* titleRow = new QHBoxLayout;
    MainLabel = new QLabel(MainPanel);
    MainLabel->setObjectName(QStringLiteral("MainLabel"));
    MainLabel->setProperty("skinElement", QStringLiteral("vx_stdlabel"));
    MainBox = new QComboBox(MainPanel);
    MainBox->setObjectName(QStringLiteral("MainBox"));
    MainBox->hide();
    MainBox->installEventFilter(this);
    // activated is emitted for the user's choice only. SwitchVolume can therefore refill the box
    // and set its index without being called again from here.
    connect(MainBox, &QComboBox::activated, this, [this](int) { MainBoxCloseUp(); });
    titleRow->addWidget(MainLabel);
    titleRow->addWidget(MainBox);
    titleRow->addStretch();
    top->addLayout(buttonsRow);
    top->addLayout(titleRow);
    auto* toolRow = new QHBoxLayout;
    buildToolbar(MainPanel, toolRow);
    top->addLayout(toolRow);

    PageControl = new PageControlWidget(central);
    PageControl->setObjectName(QStringLiteral("PageControl"));
    for (int k = 0; k < SectionCount; ++k)
        addSectionPage(k);
    PageControl->installEventFilter(this);
    // Connected once the pages are in, because the first addTab already moves the current index
    // from -1 to 0. EnsureSection comes before PageControlChange so that the page has its controls
    // when the views are refreshed.
    connect(PageControl, &QTabWidget::currentChanged, this, [this](int index) {
        EnsureSection(index);
        PageControlChange();
    });
    layout->addWidget(MainPanel);
    layout->addWidget(PageControl, 1);
    setCentralWidget(central);

    PopupMenu = CreateGridPopupMenu(this);
    spSkinStatusPanel1 = new QLabel(this);
    spSkinStatusPanel1->setObjectName(QStringLiteral("spSkinStatusPanel1"));
    statusBar()->addWidget(spSkinStatusPanel1, 1);
}

void TFrmMain::buildToolbar(QWidget* parent, QBoxLayout* row)
{
    auto button = [&](QPushButton*& b, const char* name, const QString& caption, void (TFrmMain::*handler)()) {
        // b refers to the window's own member, so one call both creates the button and stores it.
        b = new QPushButton(caption, parent);
        b->setObjectName(QString::fromLatin1(name));
        TakesOwnEnter(b);
        connect(b, &QPushButton::clicked, this, handler);
        row->addWidget(b);
    };
    button(AddNoticeBtn, "AddNoticeBtn", QStringLiteral("Добавить объявление"), &TFrmMain::AddNoticeBtnClick);
    button(EditNoticeBtn, "EditNoticeBtn", QStringLiteral("Редактировать"), &TFrmMain::EditNoticeBtnClick);
    button(SeldNoticeBtn, "SeldNoticeBtn", QStringLiteral("Продано"), &TFrmMain::SeldNoticeBtnClick);
    spSkinPanel2 = new QWidget(parent);
    spSkinPanel2->setObjectName(QStringLiteral("spSkinPanel2"));
    auto* hint = new QHBoxLayout(spSkinPanel2);
    hint->setContentsMargins(0, 0, 0, 0);
    hint->setSpacing(0);
    for (const QString& t : {QStringLiteral("отметить как "), QStringLiteral("«продано»")})
        hint->addWidget(new QLabel(t, spSkinPanel2));
    row->addWidget(spSkinPanel2);
    button(DeleteNoticeBtn, "DeleteNoticeBtn", QStringLiteral("Удалить"), &TFrmMain::DeleteNoticeBtnClick);
    button(TransferDataBtn, "TransferDataBtn", QStringLiteral("Перенести данные"), &TFrmMain::TransferDataBtnClick);
    // Hidden and disabled until SwitchVolume comes to the section Half or constr, the two whose
    // ads can be transferred.
    TransferDataBtn->hide();
    TransferDataBtn->setEnabled(false);
    row->addStretch();
    button(towwwBtn, "towwwBtn", QStringLiteral("Выгрузить в интернет"), &TFrmMain::towwwBtnClick);
}

void TFrmMain::addSectionPage(int k)
{
    SectionControls c;
    c.page = new QWidget;
    c.page->setObjectName(QString::fromLatin1(kSections[k].page));
    // The page takes its place before it is filled: a filled page moved
    // under the tabs would have every control in it styled over again.
    PageControl->addTab(c.page, QString::fromUtf8(kSections[k].title));
    // Sections and SectionGrids grow together, so one section number fits both. The null grid
    // marks a page whose controls do not exist yet.
    Sections << c;
    SectionGrids << nullptr; // until the page is filled
}

TFrmMain::SectionControls* TFrmMain::BuiltSection(int k)
{
    // Asks without building, unlike EnsureSection. value() gives null for an index out of range as
    // well, so such a section counts as not built.
    return SectionGrids.value(k) ? &Sections[k] : nullptr;
}

TFrmMain::SectionControls* TFrmMain::EnsureSection(int k)
{
    // The page control reports -1 when it has no current page; that and other numbers without a
    // page give null.
    if (k < 0 || k >= Sections.size())
        return nullptr;
    if (!SectionGrids[k]) {
        // Records the grid in SectionGrids, so the next call finds the page built and skips this
        // branch.
        fillSectionPage(k);
        // A page built after the start shows what the others show: its
        // columns, its rows, its state and its scroll bars.
        if (!ColumnConverts[k].isEmpty()) {
            // Done only if the section has column descriptors, since without them there are no
            // columns to set up. The columns come before the rows, and the state and the scroll
            // bar follow from both.
            SetupSectionGrid(k);
            FillSectionGrid(k, -1);
            RefreshSectionView(k);
            SyncScrollBar(k);
        }
        if (m_switchedOff.contains(k))
            showSwitchedOff(k);
    }
    return &Sections[k];
}

void TFrmMain::fillSectionPage(int k)
{
    const QString p = SectionPrefixes[k];
    // A reference into Sections: the controls made below are stored there for the other methods to
    // find.
    SectionControls& c = Sections[k];
    auto* pl = new QVBoxLayout(c.page);
    pl->setContentsMargins(0, 0, 0, 0);
    auto* head = new QHBoxLayout;
    c.topPanel = new QWidget(c.page);
    c.topPanel->setObjectName(p + QStringLiteral("TopPanel"));
    auto* tl = new QHBoxLayout(c.topPanel);
    tl->setContentsMargins(0, 0, 0, 0);
    auto label = [&](const QString& name, const QString& text, QWidget* parent) {
        auto* l = new QLabel(text, parent);
        l->setObjectName(name);
        return l;
    };
    c.modeLabel = label(p + QStringLiteral("Label2"), QStringLiteral("Режим отображения"), c.topPanel);
    c.filter = new QComboBox(c.topPanel);
    c.filter->setObjectName(p + QStringLiteral("Filter"));
    // The position of an item is its meaning: the index goes to SetStateFilter as the display
    // mode, and FormShow picks 0 to show all ads.
    c.filter->addItems({QStringLiteral("Все"), QStringLiteral("Не переданные")});
    // The display mode: every chosen item reloads the section; typing is swallowed.
    c.filter->installEventFilter(this);
    // activated does not come from setCurrentIndex, so the reset in FormShow loads nothing.
    connect(c.filter, &QComboBox::activated, this, [k](int index) { SetStateFilter(k, index); });
    c.editFind = new QLineEdit(c.topPanel);
    c.editFind->setObjectName(QStringLiteral("EditFind") + p);
    c.find = label(p + QStringLiteral("Find"), QStringLiteral("Найти"), c.topPanel);
    c.findEx = label(p + QStringLiteral("FindEx"), QStringLiteral("Расширенный поиск"), c.topPanel);
    c.clearLbl = label(p + QStringLiteral("ClearLbl"), QStringLiteral("Очистить"), c.topPanel);
    for (QWidget* w : std::initializer_list<QWidget*>{c.modeLabel, c.filter, c.editFind, c.find, c.findEx, c.clearLbl})
        tl->addWidget(w);
    head->addWidget(c.topPanel);
    head->addStretch();
    c.countLabel = label(p + QStringLiteral("Label"), QString(), c.page);
    head->addWidget(c.countLabel);
    pl->addLayout(head);

    c.grid = new TSectionGrid(k, c.page);
    c.grid->setObjectName(p + QStringLiteral("Grid"));
    pl->addLayout(BuildGridScrollBars(k, c.grid, c.page), 1);
    // RowSel counts rows from 1 and the grid from 0: grid row 2 is stored as 3. Without a current
    // cell the row is -1, and 1 is stored.
    connect(c.grid, &TSectionGrid::currentCellChanged, this, [k](int row, int, int, int) {
        RowSel[k].currRow = row < 0 ? 1 : row + 1;
        RefreshSectionView(k);
    });
    // The same shift as above: GridDoubleClick gets the row counted from 1, and the column as the
    // grid counts it.
    connect(c.grid, &TSectionGrid::cellDoubleClicked, this,
        [k](int row, int column) { GridDoubleClick(k, row + 1, column); });

    // Stands in the grid's place when the section is switched off; showSwitchedOff fills and shows
    // it.
    c.stdLabel = label(p + QStringLiteral("StdLabel"), QString(), c.page);
    c.stdLabel->setWordWrap(true);
    c.stdLabel->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    c.stdLabel->hide();
    pl->addWidget(c.stdLabel, 1);

    SectionGrids[k] = c.grid; // the page counts as built from here on
    ConnectSectionSearch(k);
}

bool TFrmMain::eventFilter(QObject* watched, QEvent* event)
{
    // The sub-chapter box and the display-mode combos change only by mouse.
    if (event->type() == QEvent::KeyPress) {
        // Returning true ends the key press here, so the box never sees it. Mouse events pass on
        // untouched.
        if (watched == MainBox)
            return true;
        for (const SectionControls& c : std::as_const(Sections))
            if (watched == c.filter)
                return true;
        // The page follows the section buttons and the sub-chapter box only:
        // the keys that turn a tab widget's pages are refused.
        if (watched == PageControl) {
            const auto* key = static_cast<QKeyEvent*>(event);
            // Only Ctrl with these keys turns pages, so without Ctrl they pass on. Ctrl+Shift+Tab
            // arrives as Key_Backtab, hence the separate case.
            const bool ctrl = key->modifiers() & Qt::ControlModifier;
            switch (key->key()) {
            case Qt::Key_Tab:
            case Qt::Key_Backtab:
            case Qt::Key_PageUp:
            case Qt::Key_PageDown:
                if (ctrl)
                    return true;
                break;
            default:
                break;
            }
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

// ---- query slots and small services ----

void TFrmMain::SQ1o(const QString& sql) { DtModMain()->SQ1.open(sql); }
void TFrmMain::SQ1e(const QString& sql) { DtModMain()->SQ1.exec(sql); }
void TFrmMain::SQ2o(const QString& sql) { DtModMain()->SQ2.open(sql); }
void TFrmMain::SQ3o(const QString& sql) { DtModMain()->SQ3.open(sql); }
void TFrmMain::SQ3e(const QString& sql) { DtModMain()->SQ3.exec(sql); }
QString TFrmMain::UnicodeToStr(const QString& s) { return vx::UnicodeToStr(s); }
QString TFrmMain::InfoGet(const QString& section, const QString& key, const QString& def) { return vx::InfoGet(section, key, def); }
void TFrmMain::InfoSave(const QString& section, const QString& key, const QString& text) { vx::InfoSave(section, key, text); }
QString TFrmMain::GetProgramId() { return vx::GetProgramId(); }
// The argument is not used: whatever volume is asked for, the serial of the root volume is
// returned.
QString TFrmMain::GetVolumeSerial(const QString&) { return VolumeSerial(QStringLiteral("/")); }
void TFrmMain::EnsureDiskId() { vx::EnsureDiskId(); }
void TFrmMain::AddNewUser(const QString& login, const QString& password) { vx::AddNewUser(login, password); }
void TFrmMain::WriteToLogSQ(const QString& text) { vx::WriteToLogSQ(text); }
int TFrmMain::Sh_mes(const QString& mode, const QString& text) { return messages().yesNo(mode, text); }

namespace {

// The user's choice, noting whether the user was asked at all.
class AskingChooser : public UserChooser {
public:
    explicit AskingChooser(UserChooser& chooser) : m_chooser(chooser) {}
    bool choose(const QStringList& logins, int* index, QString* password) override
    {
        // Set before the choice is made, so a cancelled login counts as asked too and the window
        // is still redrawn.
        asked = true;
        return m_chooser.choose(logins, index, password);
    }
    bool asked = false;

private:
    UserChooser& m_chooser;
};

} // namespace

bool TFrmMain::UserLogin()
{
    StartUpOk = true;
    WindowUserChooser windowChooser;
    // A chooser set in m_chooser takes the place of the window. The cast gives both branches the
    // common type UserChooser, and chooser keeps a reference, so windowChooser has to live as long
    // as it does.
    AskingChooser chooser(m_chooser ? *m_chooser : static_cast<UserChooser&>(windowChooser));
    const bool ok = vx::UserLogin(chooser);
    // The window the choice was made in is gone: what it covered is drawn
    // again. A login that asked nothing leaves the window as it was.
    if (chooser.asked) {
        repaint();
        QCoreApplication::processEvents();
    }
    // StartUpOk was set to true at the top, so each attempt is judged by itself; false makes
    // FormActivate close the window.
    if (!ok)
        StartUpOk = false;
    return ok;
}

// ---- start-up ----

namespace {

// A skin file of a known kind, read; null when it is not one or cannot be read.
std::unique_ptr<SkinData> loadSkin(const QString& fileName)
{
    // suffix() gives the text after the last dot without the dot: for "skin.ini" it is "ini" and
    // ext becomes ".ini". A name without a dot gives "." and is refused.
    const QString ext = QLatin1Char('.') + QFileInfo(fileName).suffix();
    if (ext != QLatin1String(".ini") && ext != QLatin1String(".skn"))
        return nullptr;
    auto skin = std::make_unique<SkinData>();
    if (!skin->loadFromFile(fileName))
        return nullptr;
    return skin;
}

struct SkinAheadSlot {
    QString fileName;
    std::unique_ptr<SkinData> skin;
};

SkinAheadSlot& skinAhead()
{
    // Made at the first use, and it lasts until the program ends; the skin inside moves out with
    // takeSkinAhead.
    static SkinAheadSlot slot;
    return slot;
}

// The skin put on ahead, when it came from this file.
std::unique_ptr<SkinData> takeSkinAhead(const QString& fileName)
{
    SkinAheadSlot& slot = skinAhead();
    // The slot is emptied in either case. If the skin came from another file, it is destroyed on
    // return and the caller loads its own.
    std::unique_ptr<SkinData> skin = std::move(slot.skin);
    const bool same = skin && slot.fileName == fileName;
    slot.fileName.clear();
    return same ? std::move(skin) : nullptr;
}

} // namespace

void TFrmMain::SkinAhead(const QString& fileName)
{
    SkinAheadSlot& slot = skinAhead();
    // A failed load leaves skin and name empty. takeSkinAhead then gives null, and FormCreate
    // loads the file itself and reports the failure.
    slot.skin = loadSkin(fileName);
    slot.fileName = slot.skin ? fileName : QString();
    auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
    if (slot.skin && app)
        slot.skin->applyTo(*app);
}

void TFrmMain::FormCreate()
{
    // The logs of the previous run are removed, so what they hold later belongs to this run. A
    // file that does not exist is no error for QFile::remove.
    for (const char* log : {"xml_log.txt", "send_log.txt", "billing_log.txt", "socket_log.txt"})
        QFile::remove(DataPath(QString::fromLatin1(log)));
    const QString exe = QCoreApplication::applicationFilePath();
    const QFileInfo exeInfo(exe);
    BuildDate = exeInfo.exists() ? exeInfo.lastModified().toString(QStringLiteral("dd.MM.yy")) : QString();
    UserEnter = false;

    // The name must come out equal to the one given to SkinAhead, since takeSkinAhead compares the
    // two as text.
    SkinFileName = ProgramPath(InfoGet(QStringLiteral("Path"), QStringLiteral("Skin"), QStringLiteral("Skins\\first\\skin.ini")));
    // MainPluginWindow hands out SkinFileName, so the name is set before the services are made.
    // The style sheet it gives stays empty until spSkinData1 is set below.
    CreatePlugins();

    // A skin taken over here was already applied by SkinAhead, so it is not applied a second time;
    // only the branch below applies one.
    spSkinData1 = takeSkinAhead(SkinFileName);
    if (!spSkinData1) {
        spSkinData1 = loadSkin(SkinFileName);
        if (!spSkinData1) {
            // FormCreate returns nothing, so this flag is how the caller learns that there is no
            // skin.
            SkinRefused = true;
            SkinMessageDlg(QStringLiteral("Файл графической оболочки поврежден, либо отсутствует.\r\nПродолжение программы не возможно."),
                ftError, {bOK});
            return;
        }
        if (auto* app = qobject_cast<QApplication*>(QCoreApplication::instance()))
            spSkinData1->applyTo(*app);
    }

    try {
        InfoSave(QStringLiteral("COMMON"), QStringLiteral("DISPATHER_PATH"), DispatcherLinksAddress());
    } catch (const std::exception& e) {
        // The failed write is told but does not stop the start. FormActivate tests later whether
        // the database takes writes at all.
        SkinMessageDlg(QString::fromUtf8(e.what()), ftError, {bOK});
    }
}

// Opens the database only after its file was found sound, and returns the state it was found in.
// Each return of another state has set m_dbRefused, so FormClose does not write to that file. On
// Sound DB1 is open, the damage hook is set and the SQL functions for searching are registered.
DbFileState TFrmMain::SetupDB()
{
    const QString path = DataPath(QStringLiteral("db/data.vdb"));
    TDtModMain* dm = DtModMain();
    // The file is looked at before anything reads or writes it: one held by
    // another program, or damaged, is neither converted nor written to.
    // Reading a large file whole takes a while: the splash tells how far it
    // got, drawn at the start and then a few times a second at most.
    // The look's connection, with the schema it read, becomes the program's.
    QElapsedTimer sinceDrawn;
    // Made with the flags of DB1, so that the connection DB1 adopts below is like one it would
    // have opened itself.
    KeptConnection kept {dm->DB1.openFlags()};
    DbFileCheck check = CheckDatabaseFile(path, DatabaseLockWaitMs, [&sinceDrawn](int percent) {
        // A timer not yet started means nothing was drawn, so the first report is drawn at once.
        // After that, reports within 200 ms of the last drawing are dropped, which leaves about
        // five a second.
        if (!Splash || (sinceDrawn.isValid() && sinceDrawn.elapsed() < 200))
            return;
        Splash->draw_status_string(QStringLiteral("Проверка базы данных: %1%").arg(percent));
        sinceDrawn.start();
    }, &kept);
    bool restored = false;
    if (check.state == DbFileState::Damaged) {
        // The user may take the newest backup copy in its place.
        if (!check.detail.isEmpty())
            WriteToLogSQ(check.detail);
        // The offer has already spoken with the user, so m_dbRefused is set directly, without the
        // second message refuseDatabase would show.
        if (!OfferBackupForDamagedDatabase(path)) {
            m_dbRefused = true;
            return DbFileState::Damaged;
        }
        restored = true;
        // The copy put in place is checked like the first file. If it is not sound either, it is
        // refused further down and no second offer is made.
        check = CheckDatabaseFile(path, DatabaseLockWaitMs, {}, &kept);
    }
    QString error;
    const auto openDb = [&] {
        // std::exchange takes the handle out of kept, so it has one owner when DB1 adopts it.
        // Without a handle from the look, the file is opened by its path.
        sqlite3* looked = std::exchange(kept.db, nullptr);
        return looked ? dm->DB1.adopt(looked, path, &error) : dm->DB1.open(path, &error);
    };
    if (check.state == DbFileState::Sound && !openDb()) {
        // Changed since the look: a second look tells what it is now.
        check = CheckDatabaseFile(path, DatabaseLockWaitMs);
        // The file looks sound but would not open: it becomes Unusable, with the text of the
        // failed opening as detail. Past the test for Sound below, DB1 is therefore open.
        if (check.state == DbFileState::Sound)
            check = {DbFileState::Unusable, error};
    }
    if (check.state == DbFileState::Missing && DataApart()) {
        // The user's copy could not be made: the program folder's own file
        // may be there but not readable to this user.
        const QString shipped = ProgramPath(QStringLiteral("db/data.vdb"));
        // Only the right to read matters here, so the wait is 0. Any other result falls through,
        // and the missing file in the data folder is what the user is told about.
        const DbFileCheck there = CheckDatabaseFile(shipped, 0);
        if (there.state == DbFileState::NoAccess) {
            refuseDatabase(there, shipped);
            return there.state;
        }
    }
    if (check.state != DbFileState::Sound) {
        refuseDatabase(check);
        return check.state;
    }
    // Write-ahead logging: another program reading the file never holds up
    // the program's writes, nor the marks of the sending. A file made in
    // rollback-journal mode is switched at its first start, which another
    // program's reader keeps out: the file is then not used until it is gone.
    int walCode = 0;
    if (!UseWriteAheadLog(dm->DB1, DatabaseLockWaitMs, &error, &walCode)) {
        if (StateOfSqlError(walCode) == DbFileState::InUse) {
            // Closed before the refusal, because FormActivate and FormClose go by isOpen() when
            // they decide what to do with the database.
            dm->DB1.close();
            refuseDatabase({DbFileState::InUse, error});
            return DbFileState::InUse;
        }
        // Any other failure only goes to the log: the start goes on with the journal mode the file
        // has.
        WriteToLogSQ(error);
    }
    // Until this run ends cleanly, the next start reads the file whole.
    ForgetCleanClose(path);
    // Damage a statement meets from here on (a page the look did not read)
    // is told at once, and the next start reads the file whole and offers
    // a copy in its place.
    WatchForDamage(path);
    setDamageHook([path](const QString&, const QString& error) {
        NoteDamageMet(path, error);
        // The hook is called while a statement is failing, and a modal message there would run the
        // event loop in the middle of it. The call is therefore queued, and path and error are
        // copied because the hook's references may be gone when it runs.
        QMetaObject::invokeMethod(QCoreApplication::instance(), [path, error] {
            vx::WriteToLogSQ(error);
            SkinMessageDlg(DamageMetText(path), ftError, {bOK});
        }, Qt::QueuedConnection);
    });
    for (QuerySlot* s : {&dm->SQ1, &dm->SQ2, &dm->SQ3, &dm->SDataPump})
        s->release();
    // Searches and text filters compare letters of any case and any stored form.
    RegisterSqlLower(dm->DB1);
    // Counts only for a database without content yet; SQLite keeps the encoding an existing file
    // was made with.
    SQ1e(QStringLiteral("PRAGMA encoding = UTF8"));
    // The record of the sending meets the database: the marks of ads the
    // site took that the database has not (a sending cut short, a restore
    // from a copy, by the offer above or by hand), so that none of them is
    // posted again. A record that cannot be read is offered to be set aside;
    // the ads a restore lost were named by its offer.
    MeetSendRecordAtStart(dm->DB1, restored);
    return DbFileState::Sound;
}

void TFrmMain::refuseDatabase(const DbFileCheck& check, const QString& path)
{
    // Keeps FormClose from writing the active section to a database that was refused. An empty
    // path below stands for the file in the data folder.
    m_dbRefused = true;
    if (!check.detail.isEmpty())
        WriteToLogSQ(check.detail);
    SkinMessageDlg(DatabaseProblemText(check.state, path.isEmpty() ? DataPath(QStringLiteral("db/data.vdb")) : path,
                       check.detail),
        ftError, {bOK});
}

void TFrmMain::changeEvent(QEvent* event)
{
    QMainWindow::changeEvent(event);
    // ActivationChange comes both when the window gains and when it loses the focus of the
    // desktop, so the state is asked to act on the loss alone.
    if (event->type() == QEvent::ActivationChange && !isActiveWindow())
        FormDeactivate();
}

void TFrmMain::FormDeactivate() { MainLabel->repaint(); }

void TFrmMain::resizeEvent(QResizeEvent* event)
{
    QMainWindow::resizeEvent(event);
    FormResize();
}

void TFrmMain::FormResize()
{
    // A resize that comes before all the pages are entered is skipped; FormShow and StartUp set
    // the scroll bars later.
    if (SectionGrids.size() == SectionCount)
        SyncScrollBars();
}

void TFrmMain::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    // The page on screen is there to be drawn.
    EnsureSection(PageControl->currentIndex());
    // A show event also comes each time a hidden window is shown again; the start belongs to the
    // first one.
    if (!m_shown) {
        m_shown = true;
        // The first activation keeps the window disabled while the program
        // starts; disabled from here, it is first drawn as it waits, not
        // drawn usable and at once again greyed.
        setEnabled(false);
        FormShow();
        // The first activation runs once the window is on screen.
        QTimer::singleShot(0, this, [this] { FormActivate(); });
    }
}

void TFrmMain::FormShow()
{
    QCoreApplication::processEvents();
    BuildPluginMenu();
    ResetHorizontalBars();
    // Covers the built pages of sections 0 to 6. A page built later has a new combo box, which
    // stands at its first item anyway.
    for (int k = 0; k <= 6; ++k)
        if (SectionControls* c = BuiltSection(k))
            c->filter->setCurrentIndex(0);
    BuildSectionTables();
    // Until the start-up loads them the sections hold no ad, and show it.
    for (int k = 0; k < SectionCount && k < Sections.size(); ++k)
        RefreshSectionView(k);
    // The shown grid's own scroll bars as its columns now ask, before the
    // first paint: set at the start-up only, the bar that appears then
    // would lay out and paint the whole page again.
    SyncScrollBar(PageControl->currentIndex());
    QCoreApplication::processEvents();
    try {
        // A failed write is dropped without a word here: FormActivate, which runs next, tries for
        // the write lock and tells the user if the database is taken.
        InfoSave(QStringLiteral("CONNECT"), QStringLiteral("Timeout"), QStringLiteral("0"));
    } catch (const std::exception&) {
    }
}

void TFrmMain::BuildPluginMenu()
{
    // May run more than once: OnListsChanged calls it again after the window is shown. Without a
    // manager the menu bar stays as it is.
    if (!PlugManager)
        return;
    QMenu* plugins = PlugManager->CreateMenu(QStringLiteral("Расширения"), msIncluded, false, this);
    if (m_pluginMenu) {
        // In its place; it goes once whatever it started has returned.
        spSkinMainMenuBar1->insertMenu(m_pluginMenu->menuAction(), plugins);
        spSkinMainMenuBar1->removeAction(m_pluginMenu->menuAction());
        m_pluginMenu->deleteLater();
    } else {
        // insertMenu puts the new menu before the given action. With the two menus of buildMenu,
        // at(1) is the second one, so the plug-ins land between them.
        const QList<QAction*> top = spSkinMainMenuBar1->actions();
        if (top.size() < 2)
            spSkinMainMenuBar1->addMenu(plugins);
        else
            spSkinMainMenuBar1->insertMenu(top.at(1), plugins);
    }
    m_pluginMenu = plugins;
}

void TFrmMain::FormActivate()
{
    if (m_activated)
        return;
    // Set before processEvents, whose events could call FormActivate again while it is still at
    // work.
    m_activated = true;
    QCoreApplication::processEvents();
    setEnabled(false);
    Database& db = DtModMain()->DB1;
    // The repair of old texts uses CONVERT inside SQL, and SQLite knows an added function only on
    // the connection it was registered on, so this comes before ConvertOldDatabase.
    RegisterSqlConvert(db);
    // Made before the first write of the start and alive to the end of the method. Its destructor
    // restores the hook and the busy wait on the early returns too.
    StartWrites startWrites(db);
    int level = 0;
    try {
        // Readers of other programs keep no write out, but a writer that
        // came since the start would keep every write of the start waiting.
        const int wait = db.busyWait();
        db.setBusyWait(DatabaseLockWaitMs);
        try {
            // BEGIN IMMEDIATE takes the write lock without changing anything, and ROLLBACK gives
            // it back: this tests whether a write could go through. A nonzero autocommit means
            // that no transaction is open; inside one, BEGIN would fail.
            if (db.isOpen() && sqlite3_get_autocommit(db.handle()))
                db.exec(QStringLiteral("BEGIN IMMEDIATE; ROLLBACK"));
        } catch (const SqlError&) {
            // The former wait is put back on this path as well, before the outer handler refuses
            // the database.
            db.setBusyWait(wait);
            throw;
        }
        db.setBusyWait(wait);
        // The row is made before the level is read, so a database without the mark counts as level
        // 0 and is converted.
        EnsureHbUpdateRow(db);
        level = HbUpdateLevel(db);
    } catch (const SqlError& e) {
        // Taken by another program, or damaged, since the start: an error
        // is no version, and nothing is converted or written.
        refuseDatabase({StateOfSqlError(e.code()), QString::fromUtf8(e.what())});
        // The window is closed without StartUp. refuseDatabase has set m_dbRefused, so FormClose
        // leaves the file alone.
        StartUpOk = false;
        close();
        return;
    }
    // The conversion sets the mark to 2 within its own transaction. If it fails, all is rolled
    // back with the mark still below 2: the error is shown, this start goes on, and the next one
    // tries again.
    if (level < 2) {
        SkinMessageDlg(QStringLiteral("У вас старая версия базы данных. Она автоматически обновится.\rПосле закрытия сообщения, немного подождите. Обновление займет некоторое время."),
            ftInformation, {bOK});
        QString error;
        if (!ConvertOldDatabase(db, &error))
            SkinMessageDlg(error, ftError, {bOK});
    }
    UpdatePlusMenu();
    if (!StartUpDone) {
        try {
            StartUp();
        } catch (const std::exception&) {
            SkinMessageDlg(QStringLiteral("Возникла внутренняя ошибка в программе \"\"Vx Offline\"\".\r\nПрограмма может работать некорректно."),
                ftWarning, {bOK});
            setEnabled(true);
            // Without a logged-in user the program cannot go on.
            if (!UserEnter)
                StartUpOk = false;
            // StartUp sets this in its last line, which the exception skipped. With a user logged
            // in the start goes on with what was loaded; without one, StartUpOk closes the window
            // below.
            StartUpDone = true;
        }
    }
    // Told after StartUp, so one message stands for the refused writes of the conversion, the
    // login and the loading.
    startWrites.tell();
    QCoreApplication::processEvents();
    if (db.isOpen() && StartUpOk) {
        setEnabled(true);
        const int active = PageControl->currentIndex();
        if (const char* name = buttonForSection(active))
            if (auto* b = findChild<QPushButton*>(QString::fromLatin1(name)))
                b->setChecked(true);
        // The grid is null if the page was not built, and the focus then stays where it is. The
        // window has to be enabled before this, as a disabled one takes no focus.
        if (active >= 0 && active <= 11 && SectionGrids.value(active))
            SectionGrids[active]->setFocus();
        // created() asks for the search window without making it; one made later sizes itself in
        // its constructor.
        if (TFrmExSearch* search = FrmExSearch.created())
            search->StFormSize();
        InitRestoreRecipes();
    }
    if (!StartUpOk) {
        close();
        return;
    }
    // The handbook window opens whenever a required handbook is empty or unreadable. On a first
    // start the advice is left out, as SetupCategories has already given its own.
    if (!DCheck()) {
        if (!IsFirstTime)
            SkinMessageDlg(QStringLiteral("В структуре данных вашей программы были произведены изменения.\r\nРекомендуется обновить справочники, для корректной работы программы."),
                ftInformation, {bOK});
        ShowModalWindow(QStringLiteral("FrmHandBook"));
    }
    QCoreApplication::processEvents();
}

void TFrmMain::StartUp()
{
    SyncScrollBars();
    StartUpOk = true;
    EnsureDiskId();
    if (UserLogin()) {
        UserEnter = true;
        // Comes before the loading: it restores the saved place through SwitchVolume, and thereby
        // sets the CurrentSection whose display mode is set below.
        SetupCategories();
        MainPanel->repaint();
        // A user without the right to view ads gets none loaded; StartUpOk then makes FormActivate
        // close the window.
        if (!CheckRight(QStringLiteral("adv_view"), true)) {
            StartUpOk = false;
        } else {
            LoadHandbooks();
            // The current section starts showing every ad. Its display mode
            // is set before the first load so every grid is filled once.
            SetStateWhere(CurrentSection, 0);
            LoadAllSections(QStringLiteral("1"));
        }
    }
    // Also false after a refused login, as UserLogin clears it; there is nothing to lay out then.
    if (StartUpOk) {
        PageControl->update();
        LayoutMainBox();
        if (SectionGrids.value(CurrentSection))
            SectionGrids[CurrentSection]->update();
    }
    // Set after a refused login as well, so the start is not run a second time.
    StartUpDone = true;
}

// False when a required handbook is empty or cannot be read. An empty one does not end the loop,
// so a later unreadable one still gets its message; an unreadable one ends it at once. The queries
// run in SQ1 and replace whatever result that slot held.
bool TFrmMain::DCheck()
{
    bool result = true;
    QuerySlot& s1 = DtModMain()->SQ1;
    for (const RDict& d : Dicts) {
        if (!d.required)
            continue;
        s1.open(QStringLiteral("select id from ") + d.name);
        try {
            // An error left in lastError() is turned into an exception, so it ends in the same
            // handler as one thrown while the records are counted.
            if (!s1.lastError().isEmpty())
                throw DatasetClosedError();
            if (s1.clientSet().RecordCount() == 0)
                result = false;
        } catch (const std::exception&) {
            SkinMessageDlg(QStringLiteral("Некоторые справочники не найдены.\r\nРекомендуется обновить программу."), ftWarning, {bOK});
            return false;
        }
    }
    return result;
}

void TFrmMain::UpdateFace()
{
    MainPanel->repaint();
    for (QPushButton* b : SectionButtons)
        b->repaint();
}

void TFrmMain::UpdatePlusMenu()
{
    const QString other = InfoGet(QStringLiteral("PLUS"), QStringLiteral("OtherSite"), QString());
    QString state;
    // Blank text and "none" both mean that there is no other site. The state then counts as off,
    // whatever "Enabled" holds, and the submenu is hidden.
    const bool hasSite = !other.trimmed().isEmpty() && other != QLatin1String("none");
    if (hasSite)
        state = InfoGet(QStringLiteral("PLUS"), QStringLiteral("Enabled"), QStringLiteral("off"));
    else
        state = QStringLiteral("off");
    N10->setEnabled(hasSite);
    N10->menuAction()->setVisible(hasSite);
    // setChecked does not emit triggered, so N11Click and N12Click do not run and nothing is
    // written back. Any state other than "on" checks N12.
    N11->setChecked(state == QLatin1String("on"));
    N12->setChecked(state != QLatin1String("on"));
}

void TFrmMain::N11Click()
{
    InfoSave(QStringLiteral("PLUS"), QStringLiteral("Enabled"), QStringLiteral("on"));
    // The items are set again from the stored value, so the menu shows what was really saved.
    UpdatePlusMenu();
}

void TFrmMain::N12Click()
{
    InfoSave(QStringLiteral("PLUS"), QStringLiteral("Enabled"), QStringLiteral("off"));
    UpdatePlusMenu();
}

// ---- menu commands ----

void TFrmMain::N16Click()
{
    if (!CheckRight(QStringLiteral("prog_tuning"), true))
        return;
    // The parameters are prepared before the window is opened, and not at all for a user without
    // the right.
    PrepareFrmParam();
    ShowModalWindow(QStringLiteral("FrmParam"));
}

void TFrmMain::N9Click() { ShowModalWindow(QStringLiteral("FrmContactsReset")); }
void TFrmMain::N4Click() { close(); }

void TFrmMain::N1Click()
{
    if (!CheckRight(QStringLiteral("handbook_update"), true))
        return;
    ShowModalWindow(QStringLiteral("FrmHandBook"));
}

void TFrmMain::N3Click()
{
    if (!CheckRight(QStringLiteral("adv_send_to_tornavel"), true))
        return;
    // The grid of an empty section keeps one blank row: ask its rows.
    if (CurrentSection >= 0 && CurrentSection < SectionCount && !SectionRows[CurrentSection].isEmpty())
        ShowModalWindow(QStringLiteral("frmBillingDisplay"));
    else
        SkinMessageDlg(QStringLiteral("Нет ни одного объявления к отправке."), ftInformation, {bOK});
}

void TFrmMain::itmMessagesClick()
{
    // The menu bar is drawn again before the window covers the main window.
    spSkinMainMenuBar1->update();
    if (FrmNews)
        FrmNews->PreloadForm(false);
}
void TFrmMain::N8Click() { ShowModalWindow(QStringLiteral("FrmProgramcode")); }

// ---- sections and volumes ----

bool TFrmMain::CheckBaseVersion() { return vx::CheckBaseVersion(); }

// Decides which button, chapter and section the program opens with, and which sections are
// switched off. Runs after the login and before the ads are loaded.
void TFrmMain::SetupCategories()
{
    MainLabel->clear();
    MainBox->hide();
    MainLabel->repaint();
    RegisterSections();
    if (BuildVolumes()) {
        // A negative number means that no button is shown, and then none is pressed.
        const int first = FirstShownButton();
        if (first >= 0)
            SectionButtons[first]->setChecked(true);
        MarkFirstShownChapters();
        int volume = 0, chapter = 0;
        // The saved section is turned into a volume and a chapter. If that fails, the first shown
        // button stays pressed.
        if (RestorePlace(ReadActiveSection(), &volume, &chapter)) {
            // SwitchVolume takes the volume from the pressed button, so the button and the active
            // chapter are set before it is called.
            SectionButtons[volume]->setChecked(true);
            if (volume < Volumes.size() && chapter >= 0 && chapter < Volumes[volume].size())
                Volumes[volume][chapter].active = true;
            SwitchVolume();
        }
    }
    // The pages built so far are marked now. The list is kept because EnsureSection marks the
    // other ones when it builds them.
    m_switchedOff = HiddenSections();
    for (int k : std::as_const(m_switchedOff))
        if (BuiltSection(k))
            showSwitchedOff(k);
    QCoreApplication::processEvents();
    IsFirstTime = CheckBaseVersion();
    if (IsFirstTime)
        SkinMessageDlg(QStringLiteral("После загрузки программы, обновите справочники. \r\nЭто можно сделать через меню Сервис -> Обновление справочников"),
            ftInformation, {bOK});
}

void TFrmMain::showSwitchedOff(int k)
{
    // Works on the page's controls directly, so the page must have been filled; both callers see
    // to that.
    SectionControls& c = Sections[k];
    c.grid->hide();
    c.grid->setEnabled(false);
    // The text comes from the chapter that holds the section. A section found in no volume leaves
    // v at -1 and gets an empty text.
    const QString text = [&] {
        int v = -1, ch = -1;
        VolumeOfSection(k, &v, &ch);
        return v >= 0 ? Volumes[v][ch].r : QString();
    }();
    c.stdLabel->setText(text);
    // A tenth of the grid's width on either side: 1000 pixels give margins of 100, so the text
    // keeps to the middle.
    const int margin = c.grid->width() * 10 / 100;
    c.stdLabel->setContentsMargins(margin, 0, margin, 0);
    c.stdLabel->show();
    c.topPanel->setEnabled(false);
    c.topPanel->unsetCursor();
}

int TFrmMain::PressedSectionButton() const
{
    // The buttons stand in the list in the order of their group ids, so the index found is the
    // volume number too; -1 means that none is pressed.
    for (int i = 0; i < SectionButtons.size(); ++i)
        if (SectionButtons[i]->isChecked())
            return i;
    return -1;
}

// Makes the volume of the pressed button current and brings the sub-chapter box, the command
// buttons and the page into line with it. Callers press the button or choose the chapter first.
// CurrentSection changes early and the page is turned last, so that PageControlChange already
// finds the new section.
void TFrmMain::SwitchVolume()
{
    const RVolumeSwitch sw = ComputeVolumeSwitch(PressedSectionButton());
    CurrentVolume = sw.volume;
    if (sw.hasChapters) {
        MainBox->clear();
        // A change of chapter within one volume leaves the box on screen; coming from another
        // volume hides it until it is decided below whether to show it.
        if (PreviousVolume != CurrentVolume)
            MainBox->hide();
        MainBox->addItems(sw.items);
        MainBox->setCurrentIndex(sw.chapter);
    } else {
        MainBox->clear();
        MainBox->hide();
    }
    CurrentSection = sw.section;
    // The page may not exist yet, and the code below asks SectionGrids for its grid.
    EnsureSection(CurrentSection);
    LayoutMainBox();
    if (TFrmExSearch* search = FrmExSearch.created())
        search->StFormSize();

    const QString code = SectionCodes[CurrentSection];
    const bool constr = code == QLatin1String("auto2constr");
    const bool half = code == QLatin1String("auto2half");
    for (QPushButton* b : {AddNoticeBtn, EditNoticeBtn, SeldNoticeBtn, DeleteNoticeBtn}) {
        // In the two sections tested above, the commands for single ads give way to
        // TransferDataBtn.
        b->setVisible(!constr && !half);
        if (constr)
            b->setEnabled(false);
    }
    if (constr || half) {
        spSkinPanel2->hide();
        const bool own = CountOwnNotices(constr ? QStringLiteral("constrbase") : QStringLiteral("halfbase")) > 0;
        TransferDataBtn->show();
        // The transfer is offered only if there is at least one own ad to move; with a count of 0
        // the button is visible but disabled.
        TransferDataBtn->setEnabled(own);
    } else {
        TransferDataBtn->hide();
        TransferDataBtn->setEnabled(false);
    }
    RefreshSectionView(CurrentSection);
    // Volume 5 belongs to the tyres button, whose sections 8, 9 and 10 the user picks in this box.
    // For other volumes the box still holds the chapters, which openButtonSection uses while it is
    // hidden.
    if (CurrentVolume == 5 && sw.hasChapters)
        MainBox->show();
    TSectionGrid* grid = SectionGrids.value(CurrentSection);
    // During the start the window is disabled and this is skipped; FormActivate sets the focus at
    // its end.
    if (grid && grid->isEnabled() && isEnabled())
        grid->setFocus();
    // Remembered only now, since the comparison above needs the volume of the last switch.
    PreviousVolume = CurrentVolume;
    // If this turns the page, currentChanged runs PageControlChange, which finds index and
    // CurrentSection equal and refreshes the views.
    PageControl->setCurrentIndex(CurrentSection);
}

namespace {
// MainLabel shows one caption and is exactly as wide as it.
void showMainCaption(QLabel* label, const QString& caption)
{
    label->setText(caption);
    label->setFixedWidth(label->fontMetrics().horizontalAdvance(caption) + 2);
}
} // namespace

void TFrmMain::LayoutMainBox()
{
    // Sets the volume's own caption; the button handlers that show another one do so after this.
    showMainCaption(MainLabel, VolumeCaption(CurrentVolume));
    int widest = 0;
    for (int i = 0; i < MainBox->count(); ++i)
        widest = std::max(widest, MainBox->fontMetrics().horizontalAdvance(MainBox->itemText(i)));
    // The box is as wide as its longest item plus 40 pixels: 120 gives 160. An empty box gets 40.
    MainBox->setFixedWidth(widest + 20 + 20); // room for the drop-down arrow
}

void TFrmMain::MainBoxCloseUp()
{
    // A volume without chapters has an empty box, and then there is nothing to choose.
    if (MainBox->count() == 0)
        return;
    // The chapter is recorded first, as SwitchVolume works out the section from the chapters.
    ChooseChapter(CurrentVolume, MainBox->count(), MainBox->currentIndex());
    SwitchVolume();
}

void TFrmMain::sectionButtonClicked(int button)
{
    using Handler = void (TFrmMain::*)();
    static const Handler handlers[10] = {&TFrmMain::AutoButtonClick, &TFrmMain::SpecButtonClick,
        &TFrmMain::MotoButtonClick, &TFrmMain::WaterButtonClick, &TFrmMain::TuningButtonClick,
        &TFrmMain::TyreButtonClick, &TFrmMain::Auto2PartsButtonClick, &TFrmMain::MotoPartsButtonClick,
        &TFrmMain::SpecPartsButtonClick, &TFrmMain::SoundButtonClick};
    if (button >= 0 && button < 10)
        (this->*handlers[button])();
}

namespace {
// Selects in MainBox the chapter of the button's own section and closes it up.
void openButtonSection(TFrmMain* w, int button, int fallbackItem)
{
    int v = -1, c = -1;
    // VolumeOfSection fills v and c, and && calls it before v is compared. If the button's section
    // lies in the current volume, its chapter c is taken, otherwise the fallback:
    // Auto2PartsButtonClick passes 3, so item 3 is chosen then. An item past the end of the box
    // leaves the index alone.
    const int section = SectionOfButton(button);
    const int item = section >= 0 && VolumeOfSection(section, &v, &c) && v == CurrentVolume ? c : fallbackItem;
    if (item < w->MainBox->count())
        w->MainBox->setCurrentIndex(item);
    // setCurrentIndex does not emit activated, so the choice is carried out by this call; with an
    // empty box it does nothing.
    w->MainBoxCloseUp();
}
} // namespace

void TFrmMain::AutoButtonClick()
{
    // Goes first, since openButtonSection needs the CurrentVolume and the filled MainBox it leaves
    // behind.
    SwitchVolume();
    if (TSectionGrid* grid = SectionGrids.value(CurrentSection))
        grid->viewport()->update();
    openButtonSection(this, 0, 0);
    // Must be last: each SwitchVolume sets the label to the volume's caption through
    // LayoutMainBox, and the button's own caption replaces it.
    showMainCaption(MainLabel, QStringLiteral("Автомобили"));
}

void TFrmMain::SpecButtonClick()
{
    SwitchVolume();
    openButtonSection(this, 1, 0);
}

void TFrmMain::MotoButtonClick()
{
    SwitchVolume();
    openButtonSection(this, 2, 0);
}

void TFrmMain::WaterButtonClick()
{
    SwitchVolume();
    // There is no chapter to open for this button, only its caption to put in place of the
    // volume's.
    showMainCaption(MainLabel, QStringLiteral("Водная техника"));
}

void TFrmMain::TuningButtonClick()
{
    SwitchVolume();
    openButtonSection(this, 4, 0);
}

// Leaves the chapter to ComputeVolumeSwitch and forces no section of its own, as the user chooses
// among tyres, wheels and sets in MainBox.
void TFrmMain::TyreButtonClick() { SwitchVolume(); }

void TFrmMain::Auto2PartsButtonClick()
{
    SwitchVolume();
    // The chapter of button 6 within the volume now open, or item 3 if its section lies elsewhere.
    openButtonSection(this, 6, 3);
    showMainCaption(MainLabel, QStringLiteral("Автомобили на запчасти"));
}

void TFrmMain::MotoPartsButtonClick()
{
    SwitchVolume();
    openButtonSection(this, 7, 1);
    showMainCaption(MainLabel, QStringLiteral("Мотоциклы / запчасти"));
}

void TFrmMain::SpecPartsButtonClick()
{
    SwitchVolume();
    openButtonSection(this, 8, 1);
    showMainCaption(MainLabel, QStringLiteral("Спецтехника / запчасти"));
}

void TFrmMain::SoundButtonClick()
{
    SwitchVolume();
    openButtonSection(this, 9, 1);
    showMainCaption(MainLabel, QStringLiteral("Автозвук"));
}

void TFrmMain::PageControlChange()
{
    // Whatever turned the page, the shown page is the current section's.
    if (PageControl->currentIndex() != CurrentSection && CurrentSection >= 0 && CurrentSection < PageControl->count()) {
        // Turning the page back emits currentChanged, which runs this method again with both
        // numbers equal. That inner call does the refresh, so this one returns.
        PageControl->setCurrentIndex(CurrentSection);
        return;
    }
    // Until the column tables and all page entries exist there is nothing to refresh.
    if (ColumnConverts[0].isEmpty() || SectionGrids.size() < SectionCount)
        return;
    spSkinStatusPanel1->clear();
    for (int k = 0; k < SectionCount; ++k)
        RefreshSectionView(k);
}

// ---- ad commands ----

void TFrmMain::AddNoticeBtnClick() { vx::AddNoticeCommand(PageControl->currentIndex()); }
void TFrmMain::EditNoticeBtnClick() { vx::EditNoticeCommand(PageControl->currentIndex()); }

void TFrmMain::SeldNoticeBtnClick()
{
    vx::SeldNoticeCommand(PageControl->currentIndex());
    // The grid is only asked to redraw itself; value() gives null for a page that was not built.
    if (TSectionGrid* grid = SectionGrids.value(CurrentSection))
        grid->viewport()->update();
}

void TFrmMain::DeleteNoticeBtnClick()
{
    // repaint() draws at once, where update() would wait for the event loop, so both parts are
    // fresh before the command starts.
    MainPanel->repaint();
    PageControl->repaint();
    vx::DeleteNoticeCommand(PageControl->currentIndex());
}

void TFrmMain::towwwBtnClick()
{
    vx::SendNoticesCommand();
    PageControl->repaint();
    MainPanel->repaint();
}

void TFrmMain::TransferDataBtnClick()
{
    // Read once, so that the tests below are about the section the command was given.
    const int section = CurrentSection;
    vx::TransferDataCommand(section);
    // 4 is Half and 6 is constr, as in kSections. Their own ads are counted again after the
    // transfer, and the button stays enabled only while some are left.
    if (section == 4 || section == 6) {
        TransferDataBtn->setEnabled(CountOwnNotices(section == 6 ? QStringLiteral("constrbase") : QStringLiteral("halfbase")) > 0);
        RefreshSectionView(PageControl->currentIndex());
        if (TSectionGrid* grid = SectionGrids.value(PageControl->currentIndex()))
            grid->viewport()->update();
    }
}

// ---- shut-down ----

void TFrmMain::closeEvent(QCloseEvent* event)
{
    FormClose();
    QMainWindow::closeEvent(event);
}

void TFrmMain::FormClose()
{
    if (m_closed)
        return;
    // Set at once, so a second close event does not save and free everything again.
    m_closed = true;
    TDtModMain* dm = DtModMain();
    // Nothing is written to a database that was refused or is not open.
    if (dm && dm->DB1.isOpen() && !m_dbRefused) {
        try {
            // An UPDATE that matches no row changes nothing and is no error, so the row is looked
            // for first.
            const auto rows = dm->DB1.select(QStringLiteral("select value_ from def where name = \"active_vol\""));
            if (!rows->data.isEmpty())
                dm->DB1.exec(QStringLiteral("UPDATE def SET value_ = ? WHERE name = 'active_vol'"), {QString::number(CurrentSection)});
            else
                dm->DB1.exec(QStringLiteral("INSERT INTO def (name, value_) VALUES(\"active_vol\",\"0\")"));
        } catch (const std::exception& e) {
            // A failed write is logged and the closing goes on, as the slots and plug-ins below
            // still have to be released.
            WriteToLogSQ(QString::fromUtf8(e.what()));
        }
    }
    // The query slots give up their results whether or not the place could be saved.
    if (dm)
        for (QuerySlot* s : {&dm->SQ1, &dm->SQ2, &dm->SQ3, &dm->SDataPump})
            s->release();
    CloseColumnFilter();
    ReleaseGridScroll();
    SaveColumnWidths();
    // Requests still queued and idle moments from now on find nobody.
    PluginServices.reset();
    // The manager goes after the services that were made over it.
    PlugManager.reset();
}

// ---- plug-in services ----

void TFrmMain::CreatePlugins()
{
    // The manager is made first because the services are built on it. The order is reversed in
    // FormClose.
    PlugManager = std::make_unique<TVXPlug>();
    PluginServices = std::make_unique<PluginHost>(*m_pluginWindow, *PlugManager);
    PluginServices->setHistoryGridFactory(m_historyGrids);
    // The callbacks go through methods of the window that test PluginServices, so a call after the
    // services are gone does nothing.
    PlugManager->InfoFunc = [this](TModuleType kind, const QString& name, int index,
                                const QVector<TPluginEntry>& list, void* handle) {
        return PluginInfo(kind, name, index, list, handle);
    };
    PlugManager->OnMessage = [this](const TPluginMsg& msg) { PluginMessage(msg); };
    PlugManager->OnIdle = [this] { PluginIdle(); };
    // Descriptions that come once the window shows change its menu.
    PlugManager->OnListsChanged = [this] {
        // Before the first showing there is no need to act, since FormShow builds the menu itself.
        if (m_shown)
            BuildPluginMenu();
    };
    // The mask and all callbacks are in place before the loading below begins.
    PlugManager->AddMask(PluginMask);
    if (PluginsWaitLater)
        PlugManager->BeginLoad(PluginFolders());
    else
        PlugManager->Load(PluginFolders());
}

// The program folder's plug-ins, and those the user keeps in the data folder.
QStringList TFrmMain::PluginFolders()
{
    QStringList folders{ProgramPath(QStringLiteral("Plug-ins/"))};
    if (DataApart())
        folders << DataPath(QStringLiteral("Plug-ins/"));
    return folders;
}

void TFrmMain::DescribePluginsAhead()
{
    // Uses a manager of its own with the same mask and folders as CreatePlugins, so it works
    // before PlugManager exists.
    TVXPlug plugins;
    plugins.AddMask(PluginMask);
    plugins.DescribeAhead(PluginFolders());
}

void* TFrmMain::PluginInfo(TModuleType kind, const QString& name, int index, const QVector<TPluginEntry>& list,
    void* handle)
{
    return PluginServices ? PluginServices->PluginInfo(kind, name, index, list, handle) : nullptr;
}

void TFrmMain::PluginMessage(const TPluginMsg& msg)
{
    if (PluginServices)
        PluginServices->PluginMessage(msg);
}

void TFrmMain::WMUser(quint64 wParam, qint64 lParam)
{
    if (PluginServices)
        PluginServices->WMUser(wParam, lParam);
}

void TFrmMain::PluginIdle()
{
    if (PluginServices)
        PluginServices->PluginIdle();
}

bool TFrmMain::RunPlugin(const QString& name, const QString& right)
{
    // Without the services the result is false and nothing is run.
    return PluginServices && PluginServices->RunNamed(name, right);
}

void TFrmMain::setHistoryGridFactory(HistoryGridFactory factory)
{
    // Kept even when there are no services yet; CreatePlugins hands it to them when it makes them.
    m_historyGrids = std::move(factory);
    if (PluginServices)
        PluginServices->setHistoryGridFactory(m_historyGrids);
}

void TFrmMain::N5Click()
{
    RunPlugin(QStringLiteral("users"), QStringLiteral("manag_users"));
    spSkinMainMenuBar1->update();
}

void TFrmMain::N6Click() { RunPlugin(QStringLiteral("History"), QStringLiteral("hist_view")); }

} // namespace vx
