#pragma once

// Symbols of libteskplatform.so that the host, the plug-ins and teskcli call.
#define TESK_PLATFORM_API __attribute__((visibility("default")))
