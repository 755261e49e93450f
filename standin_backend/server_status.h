#pragma once

#include <QString>
#include <nlohmann/json.hpp>

// What the status stream reports about a server: this machine's real figures, a believable
// changing series for any other server, and the log of a panel installation.

namespace standin {

struct MachineFacts {
  int cores = 1;
  int memoryGb = 1;
  QString os;
};

bool isThisMachine(const QString &serverName); // 127.0.0.1 or localhost
MachineFacts thisMachine();

// The `system` part of a status message: cpu, mem, load and bt_authed.
nlohmann::ordered_json systemFigures(const QString &serverName, int cores, int memoryGb, bool panelAuthed);

// The panel installation's log after `elapsed` of `total` seconds.
QString installLog(qint64 elapsed, int total);

} // namespace standin
