/*
 * Creates game screens with an empty layout path, ignoring the one given.
 */
#include "menus/MenuGame.h"

bool TMenuGame::Create(const std::shared_ptr<TMenuBase>& self, const std::shared_ptr<TApplication>& app,
                       const std::string& /*layoutPath*/)
{
    return TMenuBase::Create(self, app, std::string());
}
