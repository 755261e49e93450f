#pragma once

// Posts a multipart form to a backend on loopback, as the client sends its requests: the stand-in's
// tests and the benches that drive a stand-in over HTTP.

#include <QByteArray>
#include <QHttpMultiPart>
#include <QList>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPair>
#include <QString>
#include <QUrl>

namespace testing {

// A file part: its field name, the file name it is sent as, its type and bytes.
struct MultipartFile {
  QByteArray name;
  QByteArray fileName;
  QByteArray contentType;
  QByteArray data;
};

inline QByteArray multipartBytes(const QString &text)
{
  return text.toUtf8();
}
inline const QByteArray &multipartBytes(const QByteArray &bytes)
{
  return bytes;
}

// Starts posting `fields` (name, value) and then `files`; the reply owns the form.
template <typename Name, typename Value>
QNetworkReply *postMultipart(QNetworkAccessManager &manager, quint16 port, const QList<QPair<Name, Value>> &fields,
                             const QList<MultipartFile> &files = {})
{
  auto *multi = new QHttpMultiPart(QHttpMultiPart::FormDataType);
  for (const auto &[name, value] : fields) {
    QHttpPart part;
    part.setHeader(QNetworkRequest::ContentDispositionHeader,
                   QByteArray("form-data; name=\"" + multipartBytes(name) + '"'));
    part.setBody(multipartBytes(value));
    multi->append(part);
  }
  for (const MultipartFile &file : files) {
    QHttpPart part;
    part.setHeader(QNetworkRequest::ContentDispositionHeader,
                   QByteArray("form-data; name=\"" + file.name + "\"; filename=\"" + file.fileName + '"'));
    part.setHeader(QNetworkRequest::ContentTypeHeader, file.contentType);
    part.setBody(file.data);
    multi->append(part);
  }
  QNetworkReply *reply =
      manager.post(QNetworkRequest(QUrl(QStringLiteral("http://127.0.0.1:%1/api_v1").arg(port))), multi);
  multi->setParent(reply);
  return reply;
}

} // namespace testing
