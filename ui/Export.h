#pragma once

// Symbols of libteskui.so that the host and the plug-in dialogs use.
#define TESK_UI_API __attribute__((visibility("default")))
