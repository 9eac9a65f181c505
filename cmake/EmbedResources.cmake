# Pictures are compiled into the program. Each PNG resources/<Class>/<member>.png becomes
#   const unsigned char resource_<Class>_<member>[]   (program-wide linkage)
#   const char* <Class>::<member>      and      const int <Class>::<member>Size
# in a source file generated into the build tree, one per class, which includes "<room>/<Class>.h"
# (the class declares the two static members; its header sits in one of the rooms). A generated
# catalogue lists every picture so that tests can check names, lengths and decoding without
# knowing the classes.

set(QUARVEL_EMBED_SCRIPT ${CMAKE_CURRENT_LIST_DIR}/EmbedClassImages.cmake)

# quarvel_embed_resources(<target> <resources dir> <folder of the rooms> <list of rooms>)
function(quarvel_embed_resources target dir header_dir rooms)
  file(GLOB class_dirs LIST_DIRECTORIES true CONFIGURE_DEPENDS ${dir}/*)
  set(out_dir ${CMAKE_CURRENT_BINARY_DIR}/embedded)
  set(generated "")
  set(classes "")
  foreach(class_dir IN LISTS class_dirs)
    if(NOT IS_DIRECTORY ${class_dir})
      continue()
    endif()
    file(GLOB pngs CONFIGURE_DEPENDS ${class_dir}/*.png)
    if(NOT pngs)
      continue()
    endif()
    list(SORT pngs)
    get_filename_component(class ${class_dir} NAME)
    set(header "")
    foreach(room IN LISTS rooms)
      if(EXISTS ${header_dir}/${room}/${class}.h)
        set(header ${room}/${class}.h)
      endif()
    endforeach()
    if(NOT header)
      message(WARNING "Pictures of ${class} are not embedded: no ${class}.h declares them")
      continue()
    endif()
    list(APPEND classes ${class})
    set(out ${out_dir}/${class}_images.cpp)
    string(REPLACE ";" "|" png_arg "${pngs}")
    add_custom_command(
      OUTPUT ${out}
      COMMAND ${CMAKE_COMMAND} -DCLASS=${class} -DHEADER=${header} "-DPNGS=${png_arg}" -DOUT=${out}
              -P ${QUARVEL_EMBED_SCRIPT}
      DEPENDS ${pngs} ${QUARVEL_EMBED_SCRIPT}
      COMMENT "Embedding pictures of ${class}"
      VERBATIM)
    list(APPEND generated ${out})
  endforeach()

  # The catalogue: one table per class (defined in that class's generated file), joined here.
  set(cat ${out_dir}/EmbeddedImageCatalogue.cpp)
  set(text "// Generated: every embedded picture. Do not edit.\n#include \"EmbeddedImageCatalogue.h\"\n#include <vector>\n\n")
  foreach(class IN LISTS classes)
    string(APPEND text "extern const EmbeddedImage embeddedImages_${class}[];\nextern const int embeddedImageCount_${class};\n")
  endforeach()
  string(APPEND text "\nconst std::vector<EmbeddedImage>& embeddedImageCatalogue()\n{\n    static const std::vector<EmbeddedImage> all = [] {\n        std::vector<EmbeddedImage> v;\n")
  foreach(class IN LISTS classes)
    string(APPEND text "        v.insert(v.end(), embeddedImages_${class}, embeddedImages_${class} + embeddedImageCount_${class});\n")
  endforeach()
  string(APPEND text "        return v;\n    }();\n    return all;\n}\n")
  file(CONFIGURE OUTPUT ${cat} CONTENT "${text}" @ONLY)
  file(CONFIGURE OUTPUT ${out_dir}/EmbeddedImageCatalogue.h CONTENT
"// Generated: the list of every picture compiled into the program.
#pragma once
#include <cstddef>
#include <vector>

struct EmbeddedImage
{
    const char* className;
    const char* memberName;
    const char* data;          // <Class>::<member>
    int size;                  // <Class>::<member>Size
    std::size_t arrayLength;   // sizeof resource_<Class>_<member>
};

const std::vector<EmbeddedImage>& embeddedImageCatalogue();
" @ONLY)

  target_sources(${target} PRIVATE ${generated} ${cat})
  target_include_directories(${target} PUBLIC ${out_dir})
endfunction()
