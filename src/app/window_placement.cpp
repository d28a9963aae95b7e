/*
 * Computes the window's top-left corner as half of each size difference.
 */
#include "app/window_placement.h"

namespace {

int floorHalf(int value) {
    // For -5 this gives -((5+1)/2) = -3, where plain division would give -2.
    return value >= 0 ? value / 2 : -((-value + 1) / 2);
}

}  // namespace

QPoint centredPosition(const QRect& screenGeometry, const QSize& windowSize) {
    return QPoint(floorHalf(screenGeometry.width() - windowSize.width()),
                  floorHalf(screenGeometry.height() - windowSize.height()));
}
