// The process entry: start-up selects the game package and hands over to the platform object.

#include "app/Application.h"
#include "app/HotelPackage.h"
#include "engine/core/GameEntry.h"
#include "engine/core/System.h"

int main(int argc, char** argv)
{
    // The package registered itself before main; naming it here keeps its registration linked in.
    HotelPackageDescriptor();
    Nimbo::System::SetApplicationFactory(&CreateGameApplication);
    return RunGameEntry(argc, argv, [](int count, char** arguments, std::int32_t packageNumber) {
        Nimbo::System* system = Nimbo::System::Instance();
        return system ? system->Run(count, arguments, packageNumber) : 1;
    });
}
