# One sanitizer set per build tree; address+undefined and thread never mix.
if(SYSLOG_SANITIZE)
  add_compile_options(-fsanitize=${SYSLOG_SANITIZE} -fno-omit-frame-pointer -g)
  add_link_options(-fsanitize=${SYSLOG_SANITIZE})
  if(SYSLOG_SANITIZE MATCHES "undefined")
    add_compile_options(-fno-sanitize-recover=undefined)
  endif()
endif()
