#pragma once
// This executable's image plays the host module of build 1.0.1: a zero-filled area behind its
// code covers every fixed address of that build, at the same offset from the image base as in
// the game, so the plug-in finds the host's cells and routines where it looks for them, at its
// address plus the host base delta.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>

#include "bridge/HostAddresses.h"

namespace testhost {

// Load address of this executable's module.
uint32_t ImageBase();
// The host base delta of this image: its load address minus the game's preferred base.
uint32_t BaseDelta();
// Where a fixed address of build 1.0.1 lies in this process.
void* Live(uint32_t hostAddress);

// The zero-filled area that stands in for the game's memory.
const uint8_t* AreaBegin();
size_t AreaSize();

// Empty when every fixed cell and routine of build 1.0.1 lies inside the area; otherwise says
// which one does not.
std::string CheckImageCoversFixedAddresses();

// Writes a 5-byte relative jmp to `target` at the routine's fixed address and makes it
// executable. False when the page's protection cannot be changed.
bool WriteJump(uint32_t hostAddress, const void* target);

// Where the simulated host's cells go in this image: at their fixed addresses.
void* PlaceAtFixedAddress(const host101::FixedAddress& cell);

// Jump stubs at the four routine addresses to the simulated host's routines, which take the
// host's calling conventions. False when a page could not be made executable.
bool WriteRoutineStubs();

// The Windows page protection of host::HostPages bits.
uint32_t WindowsProtection(uint8_t access);
// Protects the page that holds the fixed address so. False when it could not be changed.
bool ProtectPage(const host101::FixedAddress& fixed, uint8_t access);
// The pages of the fixed addresses as linked: the cells' read-write, the code's, with its jump
// stubs, read-write-execute.
void UnprotectPages();

// Folder of this executable.
std::filesystem::path ExecutableDirectory();

}  // namespace testhost
