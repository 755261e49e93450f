#pragma once

#include "core/base/json.h"

#include <QWidget>
#include <functional>
#include <optional>

namespace tarvik {

class DropdownSelect;
class TextInputField;

// One website of the install-sites dialog: its domains, title, website group and, for a random
// pack, the pack drawn for it. It shows the row it is given and reports every edit.
class InstallSiteRow : public QWidget {
  Q_OBJECT
public:
  static constexpr int height = 105;

  struct Handlers {
    std::function<void(const QString &)> domainEdited;
    std::function<void(const QString &)> titleEdited;
    std::function<void(qint64 gid)> groupChosen;
    std::function<void(const Json &pack)> packChosen;
    std::function<void()> removed; // none: no remove icon (a single row stays)
  };

  // `packs`: the drawable packs, given only for a random pack.
  InstallSiteRow(int index, const Json &row, const Json &groups, const std::optional<Json> &packs, Handlers handlers,
                 QWidget *parent = nullptr);

  TextInputField *domainField() const { return m_domain; }
  DropdownSelect *groupSelect() const { return m_group; }
  DropdownSelect *packSelect() const { return m_pack; }
  QWidget *removeButton() const { return m_remove; }

private:
  TextInputField *m_domain;
  TextInputField *m_title;
  DropdownSelect *m_group;
  DropdownSelect *m_pack = nullptr;
  QWidget *m_remove = nullptr;
};

} // namespace tarvik
