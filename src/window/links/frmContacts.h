#pragma once
#include "window/links/LinkForm.h"

#include <memory>

namespace Ui {
class TContactsForm;
}

namespace varnix {

// The chat and messenger contacts of the maker.
class TContactsForm final : public TLinkForm {
    Q_OBJECT
public:
    TContactsForm(QWidget *parent, const QString &langId, TUrlOpener &urls);
    ~TContactsForm() override;

    std::unique_ptr<Ui::TContactsForm> ui;
};

} // namespace varnix
