#pragma once
#include "window/links/LinkForm.h"

#include <memory>

namespace Ui {
class TResourcesForm;
}

namespace varnix {

// The maker's websites and the players' chat.
class TResourcesForm final : public TLinkForm {
    Q_OBJECT
public:
    TResourcesForm(QWidget *parent, const QString &langId, TUrlOpener &urls);
    ~TResourcesForm() override;

    std::unique_ptr<Ui::TResourcesForm> ui;
};

} // namespace varnix
