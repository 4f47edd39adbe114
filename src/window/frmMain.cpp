#include "frmMain.h"

#include "language/UiLanguages.h"
#include "platform/TError.h"
#include "settings/LocalSettingsUnit.h"
#include "transfer/ParallelDownloads.h"
#include "ui_frmMain.h"
#include "window/look/Look.h"
#include "window/look/TitleBarCursor.h"
#include "window/look/WindowCentring.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QEvent>
#include <utility>

namespace varnix {

namespace {
// Made before the parts, which take their controls from it.
std::unique_ptr<Ui::TmainForm> SetUpControls(QWidget &window)
{
    auto controls = std::make_unique<Ui::TmainForm>();
    MakeInFormsFont([&] { controls->setupUi(&window); });
    return controls;
}
} // namespace

TmainForm::TmainForm(TAppServices services, ServerRequests requests)
    : ui(SetUpControls(*this)), FServices(std::move(services)),
      FServersAfterFirstPaint(requests == ServerRequests::AfterFirstPaint),
      FProducts(
          *this, *ui, FServices, FGuard, FTray, [this]() -> TLocalSettings & { return Config(); }, LangId),
      FTray(*this, FServices, FGuard, FProducts), FLinks(*this, *ui, FServices, LangId)
{
    ShowButtonImages();
    setWindowFlags(Qt::Window | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    CentreOnScreenWhenShown(*this);
    FLanguage.emplace(*ui->btnLanguage,
                      [this](int language) { FGuard([this, language] { LanguageItemClick(language); }); });
    connect(ui->btnLanguage, &QPushButton::clicked, this, [this] { FGuard([this] { btnLanguageClick(); }); });

    FGuard([this] { FormCreate(); });
}

// The parts go before the controls they use.
TmainForm::~TmainForm() = default;

void TmainForm::FormCreate()
{
    SetDownloadConnectionLimit();
    ApplyVisualStyle();
    OpenSettings();
    // The working folder is the program folder, so relative product paths
    // land below it whatever folder the program was started from.
    QDir::setCurrent(FServices.ProgramFolder());
    ui->btnCheck->setEnabled(false);
    ui->btnLoad->setEnabled(false);
    LoadPreferences();
    ApplyLanguage();
    if (!FServersAfterFirstPaint)
        FProducts.LoadProductList(LangId);
    QApplication::setApplicationDisplayName(QString());
    QApplication::setApplicationName(QStringLiteral("Varnix Updater"));
    if (FServersAfterFirstPaint)
        FProducts.ShowProductListComing();
    else
        FProducts.OfferProducts();
    if (!FServersAfterFirstPaint)
        AskServers(false);
}

void TmainForm::AskServers(bool windowShown)
{
    // Decoding the icon's pictures costs about a tenth of the start, so the
    // title bar and the tray get it once the window is painted.
    QApplication::setWindowIcon(ApplicationIcon());
    FTray.ShowTrayIcon(windowIcon());
    // Beside the product list's fetch.
    FSelfUpdate.Prepare();
    if (windowShown) {
        FProducts.LoadProductList(LangId);
        FProducts.OfferProducts();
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
    FTray.StartAutoCheck();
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
            this, [this] { FGuard([this] { AskServers(true); }); }, Qt::QueuedConnection);
    return QWidget::event(event);
}

bool TmainForm::nativeEvent(const QByteArray &eventType, void *message, qintptr *result)
{
    return AnswerTitleBarCursor(eventType, message, result, true) ||
           QWidget::nativeEvent(eventType, message, result);
}

void TmainForm::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::WindowStateChange)
        FTray.WindowStateChanged();
}

void TmainForm::closeEvent(QCloseEvent *event)
{
    // Closing in the middle of a transfer would leave partial files behind.
    if (FProducts.TransferRuns()) {
        event->ignore();
        return;
    }
    event->accept();
    emit Closed();
}

void TmainForm::ShowError(const std::exception &error)
{
    FServices.boxes->Show(
        {this, QApplication::applicationName(), ErrorMessage(error), QMessageBox::Critical});
}

} // namespace varnix
