// fine-color: finds the red region of a picture.

#include "app/form1.h"
#include "forms/qt/runtime.h"

int main(int argc, char** argv) {
  return forms::RuntimeMain(Form1::project(), argc, argv);
}
