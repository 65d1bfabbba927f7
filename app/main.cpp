// fine-color: finds the red region of a picture.

#include "app/form1.h"
#include "forms/runtime.h"

int main(int argc, char** argv) {
  forms::RuntimeMain(Form1::project(), argc, argv);
}
