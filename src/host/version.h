// The plug-in's version in its three forms; the resource script and the module's
// constant texts both take it from here.
#pragma once

#define BRINDLOW_VERSION_TEXT "0.0.9"
#define BRINDLOW_VERSION_NUMBERS 0, 0, 0, 9
#define BRINDLOW_VERSION_LIST_TEXT "0, 0, 0, 9"
#define BRINDLOW_NOTICE "Copyright (C) 2026 Brindlow developers"
#define BRINDLOW_CONTACT "brindlow@example.org"
#define BRINDLOW_SHORT_NOTICE "(C) 2026 Brindlow"

#define BRINDLOW_INFO_DIALOG 107
#define BRINDLOW_INFO_OK_BUTTON 1003
