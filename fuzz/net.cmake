# The receiving side of the command protocol: whole datagrams, and every reply parser.
kvz_add_fuzz(net_recv ${CMAKE_CURRENT_LIST_DIR}/NetRecvFuzz.cpp kvz_device kvz_net)
kvz_add_fuzz(net_parsers ${CMAKE_CURRENT_LIST_DIR}/NetParsersFuzz.cpp kvz_device kvz_net)
