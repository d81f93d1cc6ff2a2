# Writes the module WASM as a script line for the page: its bytes as hex
# text in Module.attractorSynthWasm.
file(READ ${WASM} bytes HEX)
file(WRITE ${OUT} "Module.attractorSynthWasm = '${bytes}';\n")
