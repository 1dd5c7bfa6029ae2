// Module.call(name, requestJson) → answerJson and Module.monthlyIrr(flows) → number | null,
// on top of the C exports, without any eval.
// Browsers, workers and node all have TextDecoder; answers are hundreds of kB of UTF-8.
var answerDecoder = new TextDecoder('utf-8');

Module['call'] = function (name, request) {
  var nameSize = lengthBytesUTF8(name) + 1;
  var requestSize = lengthBytesUTF8(request) + 1;
  var namePtr = _malloc(nameSize);
  var requestPtr = _malloc(requestSize);
  try {
    stringToUTF8(name, namePtr, nameSize);
    stringToUTF8(request, requestPtr, requestSize);
    var answerPtr = _orv_call(namePtr, requestPtr);
    return answerDecoder.decode(HEAPU8.subarray(answerPtr, answerPtr + _orv_answer_length()));
  } finally {
    _free(namePtr);
    _free(requestPtr);
  }
};

Module['monthlyIrr'] = function (flows) {
  var count = flows.length;
  var ptr = _malloc(Math.max(1, count) * 8);
  try {
    HEAPF64.set(flows, ptr >> 3);
    var irr = _orv_monthly_irr(ptr, count);
    return irr !== irr ? null : irr;
  } finally {
    _free(ptr);
  }
};
