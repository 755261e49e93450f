#pragma once

#include "core/base/json.h"

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QStringList>
#include <functional>

namespace tarvik {

// The upload loop of an import into an album: each file in turn is uploaded and, when keywords
// were given, tagged; each step is awaited before the next file starts.
struct ImageImportSteps {
  std::function<QCoro::Task<Json>(QString path)> upload;
  std::function<QCoro::Task<Json>(qint64 imageId, QStringList keywords)> tag;
  // An image that arrived: `index` counts files from 1 of `count`.
  std::function<void(const Json &image, int index, int count)> added;
  // The message of a failed step.
  std::function<void(const QString &message)> failed;
};

struct ImageImportResult {
  int imported = 0;
  Json lastImage = Json::object(); // the last image added; {} when none was
};

// A failed upload is reported and the loop goes on with the next file. A failed tagging is
// reported too, but the uploaded image is still added and counted: it is on the backend, only
// untagged. The loop stops early when `owner` is gone (the page that shows the images closed).
QCoro::Task<ImageImportResult> runImageImport(QStringList files, QStringList keywords, ImageImportSteps steps,
                                              QPointer<QObject> owner);

// "导入图片 i/n" while it runs, "已导入N张图片" once it ended.
QString importProgressText(int index, int count);
QString importDoneText(int imported);

} // namespace tarvik
