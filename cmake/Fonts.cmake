# Gathers the three font families and their OFL texts from the installed
# packages (Debian's and the npm cache filled by scripts/setup) into the build
# tree, where the App library embeds them as resources under assets/fonts/.
set(NORV_FONT_CACHE "$ENV{NORV_FONT_CACHE}" CACHE PATH "Folder holding the Space Grotesk npm package")
if(NOT NORV_FONT_CACHE)
  if(DEFINED ENV{XDG_CACHE_HOME})
    set(NORV_FONT_CACHE "$ENV{XDG_CACHE_HOME}/norv-vpn")
  else()
    set(NORV_FONT_CACHE "$ENV{HOME}/.cache/norv-vpn")
  endif()
endif()

set(_grotesk "${NORV_FONT_CACHE}/space-grotesk/package")
set(_fonts
  "/usr/share/fonts/opentype/inter/Inter-Regular.otf|Inter-Regular.otf"
  "/usr/share/fonts/opentype/inter/Inter-Medium.otf|Inter-Medium.otf"
  "/usr/share/fonts/opentype/inter/Inter-SemiBold.otf|Inter-SemiBold.otf"
  "/usr/share/fonts/opentype/inter/Inter-Bold.otf|Inter-Bold.otf"
  "/usr/share/doc/fonts-inter/copyright|Inter-OFL.txt"
  "${_grotesk}/500Medium/SpaceGrotesk_500Medium.ttf|SpaceGrotesk-Medium.ttf"
  "${_grotesk}/600SemiBold/SpaceGrotesk_600SemiBold.ttf|SpaceGrotesk-SemiBold.ttf"
  "${_grotesk}/700Bold/SpaceGrotesk_700Bold.ttf|SpaceGrotesk-Bold.ttf"
  "${_grotesk}/LICENSE_FONT|SpaceGrotesk-OFL.txt"
  "/usr/share/fonts/truetype/jetbrains-mono/JetBrainsMono-Regular.ttf|JetBrainsMono-Regular.ttf"
  "/usr/share/fonts/truetype/jetbrains-mono/JetBrainsMono-Bold.ttf|JetBrainsMono-Bold.ttf"
  "/usr/share/doc/fonts-jetbrains-mono/copyright|JetBrainsMono-OFL.txt"
)

set(NORV_FONT_ROOT "${CMAKE_BINARY_DIR}/embedded")
set(NORV_FONT_FILES "")
foreach(entry IN LISTS _fonts)
  string(REPLACE "|" ";" parts "${entry}")
  list(GET parts 0 src)
  list(GET parts 1 name)
  if(NOT EXISTS "${src}")
    message(FATAL_ERROR "Font file ${src} is missing: run scripts/setup first.")
  endif()
  configure_file("${src}" "${NORV_FONT_ROOT}/assets/fonts/${name}" COPYONLY)
  list(APPEND NORV_FONT_FILES "${NORV_FONT_ROOT}/assets/fonts/${name}")
endforeach()
