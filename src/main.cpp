/*
 * Starts the windowed application, handing it the function map of the guest program.
 */
#include "src/sl2_app.h"
#include "standin/guest/image.h"

int main() {
  return rex::ui::RunWindowedApp([](rex::ui::WindowedAppContext& context) -> std::unique_ptr<rex::ui::WindowedApp> {
    return std::make_unique<sl2::Sl2App>(context, guest::GuestFunctionMap());
  });
}
