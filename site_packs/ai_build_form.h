#pragma once

#include "core/base/json.h"

#include <QHash>
#include <QWidget>
#include <functional>

class QPushButton;

namespace tarvik {

class DropdownSelect;
class LabeledCheckbox;
class TextInputField;

// The settings side of the AI site building page: accounts, language, the instructions, style,
// colour and layout lines, ring links and the page's buttons. It shows a settings map and tells
// each edit back; the page owns the map.
class AiBuildForm : public QWidget {
  Q_OBJECT
public:
  struct Actions {
    std::function<void()> pickModels;
    std::function<void()> pickHistory;
    std::function<void()> generateTitles;
    std::function<void()> generateSites; // also stops a build under way
    std::function<void()> install;
    std::function<void(const char *key, const Json &value)> changed;
  };

  explicit AiBuildForm(Actions actions, QWidget *parent = nullptr);

  // Shows `setup` (every field follows it).
  void showSetup(const Json &setup);
  void setLanguages(const Json &languages);
  void setRowCount(int rows);
  // While sites are built, the build button stops them.
  void setBuilding(bool building);

  // Tests.
  QPushButton *modelButton() const { return m_models; }
  QPushButton *titleButton() const { return m_titles; }
  QPushButton *buildButton() const { return m_build; }
  QPushButton *installButton() const { return m_install; }
  TextInputField *field(const char *key) const { return m_fields.value(QLatin1String(key)); }

private:
  TextInputField *addText(const char *key, const QString &hint, int lines);
  QWidget *linesField(const char *key, const QString &label, const QStringList &defaults);
  void updateResets();

  Actions m_actions;
  Json m_setup = Json::object();
  Json m_languages = Json::array();
  QHash<QString, TextInputField *> m_fields;
  QHash<QString, QPushButton *> m_resets;
  QHash<QString, QString> m_defaults;
  QPushButton *m_models;
  QWidget *m_history;
  DropdownSelect *m_language;
  QPushButton *m_titles;
  QPushButton *m_build;
  QPushButton *m_install;
  LabeledCheckbox *m_linkOn;
  LabeledCheckbox *m_linkOff;
};

} // namespace tarvik
