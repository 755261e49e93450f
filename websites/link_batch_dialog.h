#pragma once

#include "core/dialogs/form_dialog.h"

namespace tarvik {

class TextInputField;

// "批量输入": lines of "关键词|链接地址" (full-width bars and Windows line ends taken as well). It
// closes with the list of new rows ({id 0, gid, txt, href}); a line without a bar keeps it open
// with a notice naming the line.
class LinkBatchDialog : public FormDialog {
  Q_OBJECT
public:
  explicit LinkBatchDialog(qint64 gid, QWidget *parent = nullptr);
  void submit();

private:
  qint64 m_gid;
  TextInputField *m_text;
};

} // namespace tarvik
