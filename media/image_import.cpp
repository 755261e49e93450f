/*
 * Runs the file-by-file image import and formats its status texts. The network requests and the
 * reporting come in through ImageImportSteps, so the loop itself only orders the steps and counts
 * the images added.
 */
#include "media/image_import.h"

#include "core/base/api_client.h"

namespace tarvik {

QCoro::Task<ImageImportResult> runImageImport(QStringList files, QStringList keywords, ImageImportSteps steps,
                                              QPointer<QObject> owner)
{
  ImageImportResult result;
  const int count = int(files.size());
  for (int i = 0; i < count; ++i) {
    // Checked before each upload and again after the awaits, since the page can close while a
    // request is in flight; a stop keeps the count reached so far.
    if (!owner)
      break;
    const Json uploaded = co_await steps.upload(files.at(i));
    if (!isSuccess(uploaded)) {
      steps.failed(answerMessage(uploaded));
      continue;
    }
    Json image = jsonAt(uploaded, "image");
    if (!keywords.isEmpty()) {
      const Json tagged = co_await steps.tag(jsonInt(jsonAt(image, "id")), keywords);
      // A successful tag answer without an image object keeps the uploaded image as it was.
      if (isSuccess(tagged) && jsonAt(tagged, "image").is_object())
        image = jsonAt(tagged, "image");
      else if (!isSuccess(tagged))
        steps.failed(answerMessage(tagged));
    }
    if (!owner)
      break;
    ++result.imported;
    result.lastImage = image;
    steps.added(image, i + 1, count);
  }
  co_return result;
}

QString importProgressText(int index, int count)
{
  return QStringLiteral("导入图片 ") + QString::number(index) + QLatin1Char('/') + QString::number(count);
}

QString importDoneText(int imported)
{
  return QStringLiteral("已导入") + QString::number(imported) + QStringLiteral("张图片");
}

} // namespace tarvik
