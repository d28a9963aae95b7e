#pragma once
// Where the main window goes on its screen.
#include <QPoint>
#include <QRect>
#include <QSize>

// Halves of the size difference, rounded towards minus infinity, so a screen
// smaller than the window gives negative coordinates. The screen's origin is
// deliberately not added.
QPoint centredPosition(const QRect& screenGeometry, const QSize& windowSize);
