#pragma once

#include <QColor>
#include <QStringList>
#include <QWidget>
#include <functional>

namespace tarvik {

// Plain text (never rich text) with an optional line limit that ends in an ellipsis when cut, and
// an optional tap action with a rectangular highlight.
class TextLabel : public QWidget {
  Q_OBJECT
public:
  explicit TextLabel(const QString &text, QWidget *parent = nullptr);

  void setText(const QString &text);
  QString text() const { return m_text; } // as shown (with any inserted break points)
  void setColor(const QColor &color);
  QColor color() const { return m_color; }
  void setPixelSize(int px, int weight = QFont::Normal);
  void setMaxLines(int lines); // below 1: no limit, never cut
  void setOnTap(std::function<void()> onTap);
  void setAlignment(Qt::Alignment alignment);
  void setInnerMargin(const QMargins &margin);
  // Tests: how many lines the text takes at `width`, and whether it is cut there.
  int lineCountAt(int width) const;
  bool isElidedAt(int width) const;
  QString shownTextAt(int width) const; // the visible text, the ellipsis included

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;
  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override;

signals:
  void tapped();

protected:
  void paintEvent(QPaintEvent *event) override;
  void mouseReleaseEvent(QMouseEvent *event) override;
  void enterEvent(QEnterEvent *event) override;
  void leaveEvent(QEvent *event) override;
  void changeEvent(QEvent *event) override;

private:
  struct Layout {
    QStringList lines;
    bool elided = false;
  };
  // Layout passes ask for the same widths over and over (height for width, size hints, paint):
  // the lines of the last width asked stay until the text, font, margins or line limit change.
  const Layout &layoutAt(int width) const;
  void forgetLayout();
  mutable Layout m_layout;
  mutable int m_layoutWidth = -1;
  mutable int m_naturalWidth = -1;
  QString m_text;
  QColor m_color;
  int m_maxLines = 0;
  Qt::Alignment m_alignment = Qt::AlignLeft | Qt::AlignVCenter;
  QMargins m_margin;
  std::function<void()> m_onTap;
  bool m_hover = false;
};

} // namespace tarvik
