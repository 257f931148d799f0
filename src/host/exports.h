// The twelve functions the host and the system call, with their exact conventions:
// DllMain and infoDialogProc are stdcall (the loader and the dialog manager call
// them); everything else is plain cdecl C. The .def file maps the names and ordinals.
#pragma once

#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <cstdint>

#include "host/records.h"

extern "C" {
BOOL WINAPI DllMain(HINSTANCE module, DWORD reason, LPVOID reserved);
int32_t __cdecl checkKorvaneVersion(const char* version);
HWND __cdecl createInfoDialog(HWND owner);
const char* __cdecl getPluginName(void);
const char* __cdecl getPluginVersion(void);
void __cdecl housekeeping(void);
INT_PTR CALLBACK infoDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
int32_t __cdecl loadConfig(const char* directory);
void __cdecl processedMessage(const char* const* headerLines, int32_t headerCount,
                              HANDLE messageFile, uint32_t unused,
                              const brindlow::MessageInfo* info, int32_t configId);
void __cdecl releaseConfig(int32_t id);
int32_t __cdecl requireBodyFiltering(void);
}
