/*
 * Open fills the font that Draw and Width read, so it must succeed before either is called.
 */
#include "magazine/label_font.h"

#include "magazine/build_manifest.h"

bool Labeller::Open(std::string* error) {
  std::string ttf;
  if (!FindSystemFont("DejaVuSans.ttf", &ttf))
    return *error = "DejaVuSans.ttf is not installed (fonts-dejavu-core)", false;
  FontLook look;
  look.sizePx = 9;
  look.colour = 0xFFFF;
  return BuildFont(ttf, look, &font_, error);
}
