#pragma once
// The hotel game package: its descriptor, registered before the entry function runs.

struct GameDescriptor;

GameDescriptor& HotelPackageDescriptor();
