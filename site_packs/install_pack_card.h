#pragma once

#include "core/base/json.h"

#include <QWidget>

namespace tarvik {

// The pack at the top of the install page: its cover (with a "预览" badge when it has a demo
// site), name, version, technical supporter, website system and description.
class InstallPackCard : public QWidget {
  Q_OBJECT
public:
  explicit InstallPackCard(const Json &pack, QWidget *parent = nullptr);
};

// The home page of a pack's website system, by its `base`; empty when none is known.
QString cmsHomePage(const QString &base);

} // namespace tarvik
