#pragma once

#include "core/base/json.h"
#include "core/dialogs/form_dialog.h"

#include <functional>
#include <optional>

namespace tarvik {

class TextInputField;

// "批量输入": the websites of one server as text, one "domain｜title｜group" per line. 提交 closes
// with the parsed rows (possibly none).
class BulkSiteInputDialog : public FormDialog {
  Q_OBJECT
public:
  using DrawPack = std::function<std::optional<Json>()>;

  // `drawPack` is given for a random pack: every parsed row draws its pack anew.
  BulkSiteInputDialog(const QString &text, Json groups, Json server, DrawPack drawPack = {}, QWidget *parent = nullptr);

  void submit();
  TextInputField *textField() const { return m_text; }

private:
  Json m_groups;
  Json m_server;
  DrawPack m_drawPack;
  TextInputField *m_text;
};

} // namespace tarvik
