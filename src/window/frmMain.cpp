#include "frmMain.h"

#include "language/UiLanguages.h"
#include "platform/TError.h"
#include "settings/LocalSettingsUnit.h"
#include "transfer/ParallelDownloads.h"
#include "ui_frmMain.h"
#include "window/look/Look.h"
#include "window/look/TitleBarCursor.h"
#include "window/look/WindowCentring.h"
#include "window/transfer/FileRowDrawing.h"

#include <QApplication>
#include <QDir>
#include <QEvent>
#include <utility>

namespace varnix {

TmainForm::TmainForm(TAppServices services, ServerRequests requests)
    : ui(std::make_unique<Ui::TmainForm>()), FServices(std::move(services)),
      FServersAfterFirstPaint(requests == ServerRequests::AfterFirstPaint)
{
    ui->setupUi(this);
    ShowButtonImages();
    ConnectLinkCommands();
    ui->cbSelectProduct->OnDrawItem = [this](QPainter &canvas, int index, const QRect &rect, bool selected) {
        cbSelectProductDrawItem(canvas, index, rect, selected);
    };
    setWindowFlags(Qt::Window | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    CentreOnScreenWhenShown(*this);

    PopupMenu1 = new QMenu(this);
    miShow = PopupMenu1->addAction(QStringLiteral("Show"));
    miCheckForUpdates = PopupMenu1->addAction(QStringLiteral("Check for updates"));
    miAutoCheck = PopupMenu1->addAction(QStringLiteral("Auto check"));
    miAutoCheck->setCheckable(true);
    miAutoCheck->setChecked(true);
    N2 = PopupMenu1->addSeparator();
    miClose = PopupMenu1->addAction(QStringLiteral("Close"));
    TrayIcon1 = new QSystemTrayIcon(this);
    TrayIcon1->setContextMenu(PopupMenu1);
    Timer1 = new QTimer(this);
    ConnectTray();
    FLanguage.emplace(*ui->btnLanguage,
                      [this](int language) { Guarded([this, language] { LanguageItemClick(language); }); });
    connect(ui->btnLanguage, &QPushButton::clicked, this,
            [this] { Guarded([this] { btnLanguageClick(); }); });
    ui->memFiles->setItemDelegate(new TFileRowDelegate(*this, ui->memFiles));
    ConnectProductCommands();

    Guarded([this] { FormCreate(); });
}

TmainForm::~TmainForm() { FormDestroy(); }

void TmainForm::FormCreate()
{
    SetDownloadConnectionLimit();
    ApplyVisualStyle();
    QApplication::setWindowIcon(ApplicationIcon());
    OpenSettings();
    // The working folder is the program folder, so relative product paths
    // land below it whatever folder the program was started from.
    QDir::setCurrent(FServices.ProgramFolder());
    ui->btnCheck->setEnabled(false);
    ui->btnLoad->setEnabled(false);
    LoadPreferences();
    ApplyLanguage();
    if (!FServersAfterFirstPaint)
        LoadProductList(LangId);
    QApplication::setApplicationDisplayName(QString());
    QApplication::setApplicationName(QStringLiteral("Varnix Updater"));
    if (FServersAfterFirstPaint)
        ShowProductListComing();
    else
        OfferProducts();
    ShowTrayIcon();
    Timer1->setInterval(AutoCheckInterval);
    if (!FServersAfterFirstPaint)
        AskServers(false);
}

void TmainForm::AskServers(bool windowShown)
{
    // Beside the product list's fetch.
    FSelfUpdate.Prepare();
    if (windowShown) {
        LoadProductList(LangId);
        OfferProducts();
    }
    StartupCheck();
    // The helper has taken over and waits for this process to end. Before
    // the window was shown, the program entry ends the process instead.
    if (HandedOver()) {
        if (windowShown) {
            hide();
            emit Closed();
        }
        return;
    }
    if (miAutoCheck->isChecked())
        Timer1->start();
}

void TmainForm::ShowButtonImages()
{
    const std::pair<QPushButton *, int> buttons[] = {{ui->btnCheck, 0},    {ui->btnLoad, 1},
                                                     {ui->btnResource, 2}, {ui->btnContacts, 3},
                                                     {ui->btnInfo, 4},     {ui->btnBotKeys, 5}};
    for (const auto &[button, image] : buttons)
        button->setIcon(ImageListIcon(TImageList::Main, image));
}

void TmainForm::FormActivate()
{
    // No control shows the input focus when the window is activated. The
    // window takes the focus itself: with none, Qt would hand it to the
    // first control (the selector) right after this event.
    setFocus(Qt::ActiveWindowFocusReason);
}

void TmainForm::FormDestroy()
{
    FRevivivuzuLogo.reset();
    FConfig.reset();
}

namespace {
QString IgnoreListFile(const TAppServices &services)
{
    return services.ProgramFolder() + QStringLiteral("/Settings/updaterConfig.xml");
}
} // namespace

void TmainForm::OpenSettings()
{
    FConfig = std::make_unique<TLocalSettings>(IgnoreListFile(FServices));
    if (const auto &unreadable = FConfig->Unreadable())
        FServices.boxes->Show({this, QStringLiteral("Varnix Updater"), UnreadableSettingsNotice(*unreadable),
                               QMessageBox::Warning});
}

TLocalSettings &TmainForm::Config()
{
    // Window creation stops at a store it cannot open, and the window stays
    // up without one; a command that needs it says so rather than crash.
    if (!FConfig)
        throw TError(
            QStringLiteral("The settings file %1 could not be opened when the program started. Restart "
                           "the program once the file can be read.")
                .arg(QDir::toNativeSeparators(IgnoreListFile(FServices))));
    return *FConfig;
}

bool TmainForm::event(QEvent *event)
{
    if (event->type() == QEvent::WindowActivate)
        FormActivate();
    // Queued, so that the painted window reaches the screen first.
    if (event->type() == QEvent::Paint && std::exchange(FServersAfterFirstPaint, false))
        QMetaObject::invokeMethod(
            this, [this] { Guarded([this] { AskServers(true); }); }, Qt::QueuedConnection);
    return QWidget::event(event);
}

bool TmainForm::nativeEvent(const QByteArray &eventType, void *message, qintptr *result)
{
    return AnswerTitleBarCursor(eventType, message, result, true) ||
           QWidget::nativeEvent(eventType, message, result);
}

void TmainForm::ShowError(const std::exception &error)
{
    FServices.boxes->Show(
        {this, QApplication::applicationName(), ErrorMessage(error), QMessageBox::Critical});
}

} // namespace varnix
