#pragma once
#include "window/links/LinkForm.h"

#include <memory>

namespace Ui {
class TBotKeysForm;
}

namespace varnix {

// The five licences of the bot, all sold in the maker's shop.
class TBotKeysForm final : public TLinkForm {
    Q_OBJECT
public:
    TBotKeysForm(QWidget *parent, const QString &langId, TUrlOpener &urls);
    ~TBotKeysForm() override;

    std::unique_ptr<Ui::TBotKeysForm> ui;
};

} // namespace varnix
