#pragma once
#include <QIcon>
#include <QImage>

#include <functional>

namespace varnix {

// The look of the program, carried in its resources: the visual style
// "Jet" (a palette and a style sheet), the application icon, the button
// pictures of the image lists and the bot's logo.

inline constexpr char JetStyleName[] = "Jet";

// Applies the style to every window of the application, present and future.
void ApplyVisualStyle();

// Runs `make` with the application's font set to the forms' own (Tahoma at
// 8 points, or the face that stands in for it), then sets the font back. A
// control that lays text out as it is made, such as a text browser, then
// needs no font but the forms': the start resolves one font, not two.
void MakeInFormsFont(const std::function<void()> &make);

QIcon ApplicationIcon();

// The image lists of the main window; every picture is 16 x 16.
enum class TImageList { Main, Websites, Contacts, Licenses };
int ImageCount(TImageList list);
QIcon ImageListIcon(TImageList list, int index);

// The full-size logo (2015 x 2008, with alpha) from the resource
// "REVIVIVUZU_LOGO".
QImage LoadRevivivuzuLogo();

} // namespace varnix
