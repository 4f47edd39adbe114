#pragma once
#include <QImage>

#include <functional>
#include <vector>

class QMenu;
class QPushButton;

namespace varnix {

// The language button and its menu: the button shows the chosen language's
// flag, and the menu, made at its first use, offers every language with
// its flag and tells which one the person chose.
class TLanguageMenu {
public:
    using TChosen = std::function<void(int language)>;
    TLanguageMenu(QPushButton &button, TChosen chosen);

    // The button shows the flag and short name of the language.
    void ShowLanguage(int language);
    // Opens the menu below the button, the language ticked.
    void Popup(int language);

private:
    const QImage &Flag(int language);

    QPushButton &FButton;
    TChosen FChosen;
    QMenu *FMenu = nullptr;
    std::vector<QImage> FFlags;
};

} // namespace varnix
