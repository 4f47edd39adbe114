/*
 * Finds a window's child widgets by type and object name and keeps plain pointers to them. The
 * constructor runs Find for each member, and Controls wraps it for use in a single expression. The
 * window's widget tree owns the controls, so the pointers must not be used once the window is
 * gone.
 */
#pragma once
#include "window/StatusLabel.h"
#include "window/catalogue/ProductSelector.h"

#include <QLabel>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QTextBrowser>
#include <QWidget>

namespace varnix::test {

// The main window's controls, found by their object names as a user's
// tools would, not through the window's own members.
struct TWindowControls {
    explicit TWindowControls(const QWidget &form)
        : lblStatus(Find<TStatusLabel>(form, "lblStatus")), lblTotal(Find<QLabel>(form, "lblTotal")),
          cbSelectProduct(Find<TProductSelector>(form, "cbSelectProduct")),
          btnCheck(Find<QPushButton>(form, "btnCheck")), btnLoad(Find<QPushButton>(form, "btnLoad")),
          btnInfo(Find<QPushButton>(form, "btnInfo")), btnResource(Find<QPushButton>(form, "btnResource")),
          btnContacts(Find<QPushButton>(form, "btnContacts")),
          btnBotKeys(Find<QPushButton>(form, "btnBotKeys")),
          btnLanguage(Find<QPushButton>(form, "btnLanguage")),
          ProgressBar1(Find<QProgressBar>(form, "ProgressBar1")),
          ProgressBarTotal(Find<QProgressBar>(form, "ProgressBarTotal")),
          memFiles(Find<QListWidget>(form, "memFiles")), memInfo(Find<QTextBrowser>(form, "memInfo"))
    {
    }

    TStatusLabel *lblStatus;
    QLabel *lblTotal;
    TProductSelector *cbSelectProduct;
    QPushButton *btnCheck;
    QPushButton *btnLoad;
    QPushButton *btnInfo;
    QPushButton *btnResource;
    QPushButton *btnContacts;
    QPushButton *btnBotKeys;
    QPushButton *btnLanguage;
    QProgressBar *ProgressBar1;
    QProgressBar *ProgressBarTotal;
    QListWidget *memFiles;
    QTextBrowser *memInfo;

private:
    // The control's type is part of the search, so a control with the right name but another class
    // is not found.
    template <typename Control> static Control *Find(const QWidget &form, const char *name)
    {
        auto *control = form.findChild<Control *>(QString::fromLatin1(name));
        // Stops at the missing control in builds with assertions on, before a null pointer reaches
        // a test.
        Q_ASSERT(control);
        return control;
    }
};

// Each call searches the window anew, so a test that needs many controls can keep the result.
inline TWindowControls Controls(const QWidget &form) { return TWindowControls(form); }

} // namespace varnix::test
