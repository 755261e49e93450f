#pragma once

#include "core/dialogs/form_dialog.h"

#include <QStringList>

namespace tarvik {

class TextInputField;

// "标记关键词": keywords for one image (`imageCount` 0) or for the images about to be imported.
// Closes with the keyword list (a JSON array; 跳过 gives an empty one), or nothing (取消, close).
class ImageKeywordsDialog : public FormDialog {
  Q_OBJECT
public:
  ImageKeywordsDialog(const QStringList &initial, int imageCount, QWidget *parent = nullptr);
  void submitKeywords();
  TextInputField *field() const { return m_field; }

private:
  TextInputField *m_field;
};

} // namespace tarvik
