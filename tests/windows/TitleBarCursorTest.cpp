/*
 * Checks, through a table of window hit-test codes, which cursor the title bar asks for in the
 * main window and in link windows.
 */
#include "window/look/TitleBarCursor.h"

#include <gtest/gtest.h>

using namespace varnix;

TEST(TitleBarCursor, MoveOverTheCaptionHandOverTheButtons)
{
    struct Case {
        int hitTest;
        TTitleBarCursor mainWindow;
        TTitleBarCursor linkWindow;
    };
    // The two columns differ only for code 3, where the main window expects Keep and a link window
    // Default.
    const Case cases[] = {
        {2, TTitleBarCursor::Move, TTitleBarCursor::Move},       // caption
        {3, TTitleBarCursor::Keep, TTitleBarCursor::Default},    // window icon
        {8, TTitleBarCursor::Hand, TTitleBarCursor::Hand},       // minimize
        {9, TTitleBarCursor::Hand, TTitleBarCursor::Hand},       // maximize
        {20, TTitleBarCursor::Hand, TTitleBarCursor::Hand},      // close
        {1, TTitleBarCursor::Default, TTitleBarCursor::Default}, // client area
        {0, TTitleBarCursor::Default, TTitleBarCursor::Default}, // nowhere
    };
    for (const Case &c : cases) {
        // The second argument selects the main window's rules; the streamed code identifies the
        // failing row.
        EXPECT_EQ(TitleBarCursorFor(c.hitTest, true), c.mainWindow) << c.hitTest;
        EXPECT_EQ(TitleBarCursorFor(c.hitTest, false), c.linkWindow) << c.hitTest;
    }
}
