// The fixed folders, the default ones a tree starts with, and the layer palette.

export const DETALHAMENTO_FOLDER_ID = '__detalhamento_imovel__';
export const DETALHAMENTO_FOLDER_NAME = 'Detalhamento do Imóvel';
export const VIABILIDADE_FOLDER_ID = '__viabilidade_brasil__';
export const VIABILIDADE_FOLDER_NAME = 'Viabilidade Brasil';
export const NOVOS_NEGOCIOS = 'Novos Negócios';

export const DEFAULT_FOLDER_NAMES = ['Jurídico', 'Arquitetura/Engenharia', 'Administrativo', 'Comercial/Marketing'] as const;

export const LAYER_PALETTE = ['#39B0FF', '#FF8A5C', '#C792EA', '#3FD17D', '#FFD166', '#FF6B9D', '#5CE1E6', '#B388FF'] as const;

/** Extensions read as geographic files. */
export const GEO_EXTENSIONS = ['kmz', 'kml', 'geojson', 'json', 'zip', 'dxf'] as const;
export const GEO_FORMATS_LABEL = 'KMZ, KML, GeoJSON, Shapefile (.zip), DXF';

export const ROOT_LABEL = 'Sem pasta';
export const NEW_FOLDER_NAME = 'Nova pasta';
