#pragma once

#include <QColor>
#include <QPalette>
#include <QStyle>
#include <QStyleFactory>
#include <memory>

// The light palette of Qt's Fusion style.
inline QPalette LightPalette() {
  const std::unique_ptr<QStyle> fusion(QStyleFactory::create(QStringLiteral("Fusion")));
  return fusion->standardPalette();
}

// Qt 6.4 brings no dark palette of its own; this is the one desktops commonly set.
inline QPalette DarkPalette() {
  QPalette palette;
  palette.setColor(QPalette::Window, QColor(0x32, 0x32, 0x32));
  palette.setColor(QPalette::WindowText, Qt::white);
  palette.setColor(QPalette::Base, QColor(0x1E, 0x1E, 0x1E));
  palette.setColor(QPalette::AlternateBase, QColor(0x2D, 0x2D, 0x2D));
  palette.setColor(QPalette::Text, Qt::white);
  palette.setColor(QPalette::Button, QColor(0x32, 0x32, 0x32));
  palette.setColor(QPalette::ButtonText, Qt::white);
  palette.setColor(QPalette::Highlight, QColor(0x1F, 0x5F, 0xA8));
  palette.setColor(QPalette::HighlightedText, Qt::white);
  palette.setColor(QPalette::Mid, QColor(0x60, 0x60, 0x60));
  return palette;
}
