#pragma once

// Tabulink's icon (resource 128): a table whose rows turn into a network.
// The artwork is drawn here, in code, at any size, so the window, the
// minimised client area and the installed icon files show the same picture.

class QIcon;
class QImage;

// The icon drawn on a transparent square `size` pixels wide.
QImage drawTabulinkIcon(int size);

// The icon resource with this id as an icon of every size a desktop asks
// for; a null icon for an id that is not an icon resource of Tabulink.
QIcon loadIconResource(int iconId);
