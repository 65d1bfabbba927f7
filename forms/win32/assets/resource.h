/* The numbers of the resources in the Windows program file. The resource script and the tests
   that read the resources back both include this file, so it holds nothing but plain
   definitions. */
#pragma once

/* The program's icon group: the icon of the program file and of its window. Being the first
   icon group, it is the one that the shell shows for the file. */
#define FINE_COLOR_ICON 1
