/*
 * Shows the current language as a flag on the button and offers every language in a menu, passing
 * a pick to the callback without storing it, so the caller hands in the current language at each
 * call.
 */
#include "window/language/LanguageMenu.h"

#include "language/UiLanguages.h"
#include "window/language/LanguageFlags.h"

#include <QActionGroup>
#include <QMenu>
#include <QPushButton>

#include <utility>

namespace varnix {

namespace {
QIcon FlagIcon(const QImage &flag) { return QIcon(QPixmap::fromImage(flag)); }
} // namespace

TLanguageMenu::TLanguageMenu(QPushButton &button, TChosen chosen)
    : FButton(button), FChosen(std::move(chosen))
{
}

const QImage &TLanguageMenu::Flag(int language)
{
    // Drawn at first need and kept; language must be at least 0 and below the number of flags, as
    // it is not checked.
    if (FFlags.empty())
        DrawLanguageFlags(FFlags);
    return FFlags[static_cast<size_t>(language)];
}

void TLanguageMenu::ShowLanguage(int language)
{
    FButton.setIconSize(QSize(FlagWidth, FlagHeight));
    FButton.setIcon(FlagIcon(Flag(language)));
    FButton.setText(QString());
    FButton.setToolTip(LanguageShortNames[static_cast<size_t>(language)]);
}

void TLanguageMenu::Popup(int language)
{
    if (!FMenu) {
        // The button's window owns the menu and deletes it.
        FMenu = new QMenu(FButton.window());
        FMenu->setObjectName(QStringLiteral("FLanguageMenu"));
        auto *radio = new QActionGroup(FMenu);
        for (int index = 0; index < UiLanguageCount; ++index) {
            QAction *item =
                FMenu->addAction(FlagIcon(Flag(index)), LanguageDisplayNames[static_cast<size_t>(index)]);
            item->setData(index);
            item->setCheckable(true);
            radio->addAction(item);
            QObject::connect(item, &QAction::triggered, FMenu, [this, index] { FChosen(index); });
        }
    }
    // setChecked emits toggled but not triggered, so ticking does not call FChosen.
    for (QAction *item : FMenu->actions())
        item->setChecked(item->data().toInt() == language);
    FMenu->popup(FButton.mapToGlobal(QPoint(0, FButton.height())));
}

} // namespace varnix
